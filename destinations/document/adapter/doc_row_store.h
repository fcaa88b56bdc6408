// The rows of a stored output, written as they are delivered: the table,
// batch and graph views of the document destination each keep one. It opens
// the output's entry (the directory its adapter made current) and, from the
// entry's key 0, the pooled directory the stored output object lives in; a
// table helper writes the rows there, beside the object.
#pragma once
#include <string>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "yol/include/output_paths.h"

struct Pool;
struct ViewData;

struct DocRowStore {
  Object* helper;        // the table (or report) helper writing the rows
  Object* document;      // the adapter's document, holding `path` open
  OutputPathNode* path;  // the output's entry, opened for writing
  IsHandle pooled;       // the output's pooled directory
};

// The document and current directory of a view's adapter (2620, 2399).
Status doc_adapter_place(Object* adapter, Object** document, std::string* directory);
// The adapter's 427 (stored under a default name) and 2640 (a temporary document).
Status doc_adapter_flags(Object* adapter, bool* default_name, bool* temporary);
// Opens the directory (an output's entry) for writing; the path's first node
// holds the store open (root->container_dir) until doc_close_entry.
Status doc_open_entry(Object* document, const std::string& directory, OutputPathNode** path);
Status doc_close_entry(Object* document, OutputPathNode** path);

// Opens the output's entry and pooled directory that the view's adapter has
// made current; the helper is the caller's to make (doc_rows_end ends it).
Status doc_rows_place(DocRowStore* rows, const ViewData& view);
// The same for the output entry at a path of the document.
Status doc_rows_open(DocRowStore* rows, Object* document, const std::string& directory);
// A table helper made (in the pool) and begun on the opened pooled directory
// for the data object's rows.
Status doc_rows_start(DocRowStore* rows, Object* data, Object* strings, Pool* pool);
// A data object kept whole (object header and persisted form) in
// "_data_\_type_" of a pooled directory: a graphics segment's description.
Status doc_store_type(IsHandle pooled, Object* object, Object* strings);
// Asks the view's adapter for its document and current directory and begins
// the rows there (the view's own preparation has run).
Status doc_rows_begin(DocRowStore* rows, Object* self, const ViewData& view);
// One delivery, passed to the helper as it came.
Status doc_rows_put(DocRowStore* rows, int32_t count, AttributeItem* items);
// The helper ends its table (its row count is written then); the directories
// close after it, also when it failed, so that what was stored stays readable.
Status doc_rows_end(DocRowStore* rows);
// A view's delete: its rows end, then its parent's delete runs.
Status doc_rows_delete(Object* self, ClassRecord* context, int32_t selector, DocRowStore* rows);
