// The context a stored output or note had when it was stored, sent again
// before it during a replay: its page events, its template titles and its
// by-group. What was sent last is remembered, so an unchanged title set or
// by-group is not sent twice; the numbers are those of one document and are
// forgotten when the replay moves into another.
#pragma once
#include <cstdint>

#include "destinations/document/document/doc_paths.h"
#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/status.h"

class TaggedCursor;

struct ReplayContext {
  Object* manager = nullptr;
  Pool* pool = nullptr;            // the replay's pool: restored objects and their items
  Object* document = nullptr;      // the document the numbers below belong to
  int32_t titles = 0;              // the template-title set sent last (0: none)
  int32_t bygroup = 0;             // the by-group description of the open by-group (0: none)
  Object* by_data = nullptr;       // the open by-group's data object
  Object* by_output = nullptr;     // its output object, added at the manager
  Object* by_view = nullptr;       // its view: title lines expanded with its values (null: none)
};

// Forgets the numbers when `document` is not the one they belong to.
void replay_context_enter(ReplayContext& r, Object* document);

// The page events of page list `number` (0: none), each sent as `page`.
Status replay_pages(ReplayContext& r, PathOpen& p, int32_t number);

// The template titles of set `number` sent as `title` when they are not the
// set sent last (a set of no lines, or none after a set, sends an empty list:
// the destinations drop the titles they had).
Status replay_titles(ReplayContext& r, PathOpen& p, int32_t number);

// The by-group whose values are `values` (0: none) and description `meta`:
// a new description ends the open by-group and starts another at the
// destinations; the values become its current row.
Status replay_bygroup(ReplayContext& r, PathOpen& p, int32_t values, int32_t meta);

// Ends the open by-group (none open: nothing).
Status end_replay_bygroup(ReplayContext& r);

// The by-group description `meta` of the document restored into a data
// object made in `pool`: its columns as they were described, each bound to a
// value slot of its own.
Status restore_bygroup_description(PathOpen& p, Pool* pool, int32_t meta, Object** out);

// One stored value set (the cursor after its first word) into the value
// slots of a restored description, in column order: a number as a double
// (cut to the column's width), a text counted, blank-padded to its width.
// A member that ends before the columns do answers 0x80000000.
Status fill_bygroup_values(TaggedCursor& c, Object* description);
