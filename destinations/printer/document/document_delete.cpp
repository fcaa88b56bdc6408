// PRINTER.DOCUMENT's delete, its file-name accessor (527) and head_start.
#include <cstdio>
#include <cstring>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/document/association_events.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/creation_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/graph_files.h"
#include "destinations/printer/document/image_reference.h"
#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/document/page_of.h"
#include "destinations/printer/document/placed_images.h"
#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

namespace {
// Takes a printer document apart and answers two smaller events. Delete first settles what depends
// on the page globals, then detaches the adapter, releases associations and layouts, and frees the
// flow, contents tree and kept strings before the parent class deletes the object. Pool memory
// goes back to the document's own pool, so all of this must happen while the object still exists.
constexpr int64_t kImageFilerefs = 10000;  // "PS#I" and four digits

// Siblings are handled by the loop and children by recursion, so the stack grows with folder
// depth, not with the number of entries.
void free_contents(Pool* pool, ContentsNode* node) {
  while (node) {
    free_gen_string(pool, &node->label);
    // The root's style name is a static string with this flag unset; only names copied by new_node
    // go back to the pool.
    if (node->style_name_owned) pool_free(pool, const_cast<char*>(node->style_name));
    free_contents(pool, node->first_child);
    ContentsNode* next = node->next_sibling;
    pool_free(pool, node);
    node = next;
  }
}

// What the page flow still holds: the objects waiting to be placed or carried
// to the next page, and the open paragraphs.
void release_flow(Object* self, PsoDocData* d) {
  for (PsoLevel& l : d->levels) {
    if (l.pending) send(l.pending, sel::release);
    l.pending = nullptr;
    for (Object*& mark : l.waiting_marks) {
      if (mark) send(mark, sel::release);
      mark = nullptr;
    }
  }
  pso_release_captions(self);
  if (PageGlobals* g = d->globals)
    for (MinipageRecord& m : g->minipages) {
      for (int32_t k = 0; m.objects && k < m.objects->count; ++k) send(m.objects->items[k], sel::release);
      // The list stays with the page globals; a zero count keeps the released objects from being
      // reached through it again.
      if (m.objects) m.objects->count = 0;
    }
  while (Object* p = d->paragraph) {
    AttributeItem outer = item_obj_out(attr::object_owner);
    // Open paragraphs form a chain through their owner, so the outer one must be read before this
    // one is released. An answer that is not an object ends the loop.
    send(p, sel::get_attrs, outer);
    d->paragraph = outer.type == ty::object ? outer.v.obj : nullptr;
    send(p, sel::release);
  }
  if (GenObjects* carried = d->carried) {
    for (int32_t k = 0; k < carried->count; ++k) send(carried->items[k], sel::release);
    term_gen_objs(carried);
    pool_free(self->pool, carried);
    d->carried = nullptr;
  }
  free_gen_string(self->pool, &d->date_text);
  free_gen_string(self->pool, &d->background_image);
}

void release_own(Object* self, PsoDocData* d) {
  pso_page_of_drop(self);
  release_flow(self, d);
  free_contents(self->pool, d->contents_root);
  if (d->pending_anchor) {
    // The anchor is a node of its own, never linked into the tree, so free_contents does not reach
    // it.
    free_gen_string(self->pool, &d->pending_anchor->label);
    pool_free(self->pool, d->pending_anchor);
  }
  // The last two point into the tree just freed; with current_parent null, psodoc_toc ignores
  // further events.
  d->contents_root = d->pending_anchor = d->last_added = d->current_parent = nullptr;
  pso_free_creation_items(self);
  free_gen_string(self->pool, &d->file_name);
  free_gen_string(self->pool, &d->last_dest_name);
  pso_drop_placed_images(self);
  delete d->refused_images;
  d->refused_images = nullptr;
}
}  // namespace

std::string pso_image_fileref(int64_t number) {
  // 0 gives PS#I0000 and 9999 gives PS#I9999; 10000 or a negative number gives an empty name.
  if (number < 0 || number >= kImageFilerefs) return {};
  char name[16];
  std::snprintf(name, sizeof name, "PS#I%04lld", static_cast<long long>(number));
  return name;
}

Status psodoc_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  PsoDocData* d = pso_doc(self);
  {
    // The inner block ends the trace before the parent's delete, while the object it was given
    // still exists.
    TraceGuard trace(self, context, selector);
    if (d->globals) {
      // A page begun but not finished still counts when it has content.
      if (d->page_has_content) ++d->completed_pages;
      pso_release_image_filerefs(self);
      pso_release_target(d);
    }
    if (d->adapter) {
      // The adapter must not keep pointing at a document about to go. One that does not know the
      // attribute is accepted; another failure stops the delete before the contents and flow are
      // freed.
      Status s = send(d->adapter, sel::set_attrs, item_obj(attr::adapter_document, nullptr));
      if (failed(s) && s != st::attr_not_set) return gen_frame(&d->failed, s);
    }
    pso_association_release(self);
    pso_layout_release(self);
    release_own(self, d);
  }
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 527: read, the output file name; written, the new name.
Status psodoc_get_filename(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  PsoDocData* d = pso_doc(self);
  AttributeItem& it = items[0];
  if (selector == sel::get_attrs) {
    const GenString& name = d->file_name;
    // The answer points into the kept name and holds only until that name is replaced or freed.
    it = item_text(attr::file_path, std::string_view(name.text ? name.text : "", static_cast<size_t>(name.length)));
  } else {
    // A value that is not text clears the name.
    const std::string_view text = it.type == ty::text ? it.text_view() : std::string_view{};
    Status s = set_gen_string(nullptr, self->pool, &d->file_name, text.data(), size32(text.size()),
                              kNoSplit, genflag::verbatim);
    if (failed(s)) return s;
  }
  it.status = 0;
  return 0;
}

// Adds only the check for an earlier failure; unlike doc_generic, it does not turn a missing
// inherited method into 0 before gen_frame.
Status psodoc_head_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  return gen_frame(&d->failed, wobmth(self, context->parent, selector, count, items));
}
