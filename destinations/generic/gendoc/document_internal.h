// What the generic document's source files share: the status frame of its
// events, the environment brackets and the object creation in the document's
// own package, and the event routines the set-up binds.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/document.h"
#include "host/classes/methods.h"

// Runs an event's body under the common frame: nothing once the document has
// failed (0x8012213F); a failure of the body fails the document (gen_frame).
template <class Body>
Status gendoc_framed(Object* self, const ClassRecord* context, int32_t selector, Body body) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  if (d->failed) return st::reported;
  return gen_frame(&d->failed, body(d));
}

// Opens the bracket of an element kind (env_start to the document itself with
// 132 = kind, 425 = 1 when asked, then the caller's items).
Status gendoc_open_bracket(Object* self, int32_t kind, int32_t count, AttributeItem* items, bool no_cache = false);
// Closes it (env_end with 132 = kind and the caller's items).
Status gendoc_close_bracket(Object* self, int32_t kind, int32_t count, AttributeItem* items);
// Creates an object of a class of the document's own package (attribute 2760).
Status gendoc_new_object(Object* self, std::string_view cls, Object** out, int32_t count, AttributeItem* items);
// Releases the current table and every table on the stack once.
void gendoc_release_tables(DocumentData* d);

#define GENDOC_EVENT(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, [[maybe_unused]] int32_t count, \
              [[maybe_unused]] AttributeItem* items, Callable*)

GENDOC_EVENT(gendoc_env_start);
GENDOC_EVENT(gendoc_env_end);
GENDOC_EVENT(gendoc_table_start);
GENDOC_EVENT(gendoc_table_end);
GENDOC_EVENT(gendoc_forward);
GENDOC_EVENT(gendoc_forward_section);
GENDOC_EVENT(gendoc_cell_start);
GENDOC_EVENT(gendoc_cell_end);
GENDOC_EVENT(gendoc_format_cell);
GENDOC_EVENT(gendoc_stacked_value_start);
GENDOC_EVENT(gendoc_stacked_value_end);
GENDOC_EVENT(gendoc_paragraph_start);
GENDOC_EVENT(gendoc_paragraph_end);
GENDOC_EVENT(gendoc_format_paragraph);
GENDOC_EVENT(gendoc_caption_start);
GENDOC_EVENT(gendoc_caption_end);
GENDOC_EVENT(gendoc_format_caption);
GENDOC_EVENT(gendoc_association_start);
GENDOC_EVENT(gendoc_association_end);
GENDOC_EVENT(gendoc_graph_start);
GENDOC_EVENT(gendoc_graph_end);
GENDOC_EVENT(gendoc_create_global);
GENDOC_EVENT(gendoc_init);
