// The small generic views every text destination's views of the same kind
// derive from: trees as a two-column table, by-group lines, line-printer
// listings as one-cell table rows, and the null view that only hands the
// document and the adapter to the output's data object.
#pragma once
#include <cstdint>

#include "destinations/oda/include/batch_view.h"
#include "destinations/oda/include/view.h"
#include "host/classes/classes.h"

// GENDOC.BATCH_VIEW's own data, after its parent's.
struct GenBatchViewData {
  BatchViewData batch;
  Object* document;
  int32_t row_open;
  int32_t cell_open;
  int32_t content_started;
  int32_t page_pending;
  int32_t table_state;        // 0 none yet, 1 open, -1 closed
  int32_t one_row_per_line;   // set by a destination's subclass
};

namespace batchtable {
constexpr int32_t none = 0;
constexpr int32_t open = 1;
constexpr int32_t closed = -1;
}  // namespace batchtable

// GENDOC.NULL_VIEW's own data, after its parent's.
struct GenNullViewData {
  ViewData view;
  ObjectRef data_ref;  // follows the output's data object
};

// The document of a view's adapter (attribute 765), or null.
Object* view_document(Object* adapter);

// The set-ups (package "gendoc").
Status mrktrev(ClassRequest* request);   // tree_view
Status mrkfrev(ClassRequest* request);   // freq_view
Status mrkbyv(ClassRequest* request);    // by_view
Status mrkbatv(ClassRequest* request);   // batch_view
Status mrknulv(ClassRequest* request);   // null_view
Status mrkbiev(ClassRequest* request);   // bielem_view
