// PRINTER.DOCUMENT's toc (2524): the contents tree, one node per folder and
// output object, grown while the document is written and read at its end
// (the outline) and by the printed contents.
#include <cstring>
#include <span>
#include <string_view>

#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/printer/document/document.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace {
// Grows the contents tree one event at a time. An event either closes the open folder, moving
// current_parent up one level, or becomes a node built from its items and linked under
// current_parent; a folder then becomes the parent of what follows. The position is kept in
// PsoDocData between events, so they must come in document order. A node may also take over the
// place held in pending_anchor.
ContentsNode* last_child(ContentsNode* parent) {
  ContentsNode* n = parent ? parent->first_child : nullptr;
  while (n && n->next_sibling) n = n->next_sibling;
  return n;
}

// The style's element name: the text given, or the name of the style object.
Status style_name(PageGlobals* g, const AttributeItem* style, std::string_view* name, Object** object) {
  // With no style, or one that is neither text nor an object, both outputs keep what the caller
  // put in them and the status is still 0.
  if (!style) return 0;
  if (style->type == ty::text) {
    *name = style->text_view();
    return 0;
  }
  if (style->type != ty::object || !style->v.obj) return 0;
  *object = style->v.obj;
  AttributeItem handle = item_of(attr::name, ty::handle);
  Status s = send(style->v.obj, sel::get_attrs, handle);
  if (failed(s)) return s;
  const char* text = nullptr;
  int32_t length = 0;
  // The view points at the string manager's text, so new_node copies it into the document's pool.
  s = yolv::yolgstr(pg_string_manager(g), static_cast<StringHandle>(handle.v.ptr), &text, &length);
  if (failed(s)) return s;
  *name = std::string_view(text ? text : "", static_cast<size_t>(text ? length : 0));
  return 0;
}

Status new_node(Object* doc, const EventItems& in, ContentsNode** made) {
  PsoDocData* d = pso_doc(doc);
  std::string_view name;
  Object* style = nullptr;
  Status s = style_name(d->globals, in.find(attr::style), &name, &style);
  if (failed(s)) return s;
  auto* node = static_cast<ContentsNode*>(pool_alloc(doc->pool, sizeof(ContentsNode)));
  if (!node) return st::out_of_memory;
  char* kept = name.empty() ? nullptr : static_cast<char*>(pool_alloc(doc->pool, name.size()));
  if (kept) std::memcpy(kept, name.data(), name.size());
  // Links and child_count are not set here, yet link_node and last_child read them: the code
  // relies on pool_alloc returning cleared memory.
  node->style_name = kept;
  node->style_name_owned = kept != nullptr;
  node->style_name_length = kept ? size32(name.size()) : 0;
  node->style = style;
  const std::string_view label = in.text(attr::name);
  // A name that is not empty but has no copy means the allocation failed; it takes the same
  // clean-up path as a failed label.
  s = name.empty() || kept ? set_gen_string(nullptr, doc->pool, &node->label, label.data(),
                                            size32(label.size()), kNoSplit, genflag::verbatim)
                           : st::out_of_memory;
  if (failed(s)) {
    free_gen_string(doc->pool, &node->label);
    if (kept) pool_free(doc->pool, kept);
    pool_free(doc->pool, node);
    return s;
  }
  *made = node;
  return 0;
}

// The node goes last among the current parent's children.
void link_node(PsoDocData* d, ContentsNode* node) {
  // Must not be null; psodoc_toc checks it before a node is made.
  ContentsNode* parent = d->current_parent;
  if (ContentsNode* last = last_child(parent)) {
    node->previous_sibling = last;
    last->next_sibling = node;
  } else {
    parent->first_child = node;
  }
  node->parent = parent;
  ++parent->child_count;
  d->last_added = node;
}

// The place the placement engine recorded for the next entry.
void take_anchor(PsoDocData* d, ContentsNode* node) {
  ContentsNode* a = d->pending_anchor;
  if (!a || a->destination == 0) return;
  node->page_number = a->page_number;
  node->destination = a->destination;
  node->x = a->x, node->y = a->y, node->width = a->width, node->height = a->height;
  // Zero marks the place as used, so the next entry cannot take the same destination.
  a->destination = 0;
}
}  // namespace

Status psodoc_toc(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals || !(d->globals->flags & psoopt::contents_marks) || !d->current_parent) return 0;
  const EventItems in(count, items);
  if (in.flag(attr::closing_page)) {
    // The root has no parent, so a surplus closing event leaves the position unchanged.
    if (ContentsNode* up = d->current_parent->parent) {
      d->current_parent = up;
      // This is the folder just closed, since nothing can have been linked after it while it was
      // open.
      d->last_added = last_child(up);
    }
    return 0;
  }
  ContentsNode* node = nullptr;
  Status s = new_node(self, in, &node);
  if (failed(s)) return gen_frame(&d->failed, s);
  link_node(d, node);
  // Done after linking: the folder itself belongs under the outer parent, and only later entries
  // go inside it.
  if (in.flag(attr::toc_folder)) d->current_parent = node;
  if (in.flag(attr::toc_takes_anchor)) take_anchor(d, node);
  return 0;
}
