// BI.CLIENT: the report client, one per session. This file holds its life
// cycle (the class proxies bound and released), its local frames, the section
// being rendered and the page margins it hands to documents.
#include "report/bi_client.h"

#include <cstring>

#include "host/core/assert.h"
#include "host/core/pools.h"
#include "report/client_body_style.h"
#include "report/client_options.h"
#include "report/client_layout.h"
#include "report/client_page_setup.h"
#include "report/client_render.h"
#include "report/quvyolbi.h"

namespace {
// Keeps the client's state in one ClientData block and pairs what it takes with what it gives
// back. The proxy table must be in place before init, which binds the model's classes through it;
// term releases them and clears the table. Frame depth is counted here beside the model's own
// frames, so pushes and pops go through client_push_frame and client_pop_to to keep the two in
// step. Sections and margins are handed out as pointers, not copies.
constexpr int32_t kDefaultFrameCapacity = 16;
constexpr Status kNotBound = st::make(0x80000000u);
constexpr Status kNoFrame = st::make(0x80000803u);

ClientData* data(Object* self, const ClassRecord* context) { return client_data(self, context); }

Status client_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || count < 1 || !items[0].v.obj) return s;
  Object* made = items[0].v.obj;
  data(made, context)->adapter.client = made;
  return s;
}

void free_lines(Pool* pool, SavedLines* lines) {
  // Goes over the whole array and not just the first count slots, since an empty line is a null
  // slot. Nulling the slots makes a second call harmless.
  for (char*& t : lines->text) {
    if (t) pool_free(pool, t);
    t = nullptr;
  }
  lines->count = 0;
}

Status client_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  ClientData* d = data(self, context);
  // Borrowed options and body styles go back first, while the client's data and pool still exist;
  // the parent's delete comes last for the same reason.
  client_restore_options(d);
  client_restore_body_styles(self, d);
  free_lines(self->pool, &d->titles);
  free_lines(self->pool, &d->footnotes);
  // The cell collection is an object with a pool of its own, so it is deleted as an object and not
  // given back to this pool.
  if (d->cells) host_delete(d->cells);
  d->cells = nullptr;
  if (d->sections) pool_free(self->pool, d->sections);
  d->sections = nullptr;
  if (d->transcode_buffer) pool_free(self->pool, d->transcode_buffer);
  d->transcode_buffer = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// 298 binds the class proxies in their order (the first that refuses ends
// the binding); 299 releases them all and forgets the table.
Status client_init(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  ClientData* d = data(self, context);
  const Model m = client_model(d);
  if (selector == sel::init) {
    // A refusal leaves the slots bound so far as they are; term goes over the same list and
    // releases them.
    for (int32_t slot : kBoundProxies)
      if (m.bind(slot, 0) == 0) return kNotBound;
    return 0;
  }
  // The answers are ignored, so a slot that fails does not keep the rest from being released.
  for (int32_t slot : kBoundProxies) m.bind(slot, 1);
  d->adapter.proxy_table = nullptr;
  return 0;
}

// 3742: {158} capacity (below 1: the default), {102 out} the new depth.
Status client_push(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  int32_t depth = 0;
  Status s = client_push_frame(data(self, context), in.i32(attr::frame_capacity, kDefaultFrameCapacity), &depth);
  if (failed(s)) return s;
  // The depth item is optional: a caller without it still gets its frame and can pop it with an
  // item-less 3743.
  if (AttributeItem* out = in.find(attr::frame_depth)) answer_i32(*out, depth);
  return 0;
}

// 3743: no items pops one frame; else the first item's value is a depth and
// every frame from it up is popped.
Status client_pop(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ClientData* d = data(self, context);
  Items in(count, items);
  // With no items the target is the current depth, so one frame goes, or none at depth 0.
  client_pop_to(d, in.empty() ? d->frame_depth : item_int(in[0]));
  return 0;
}

Status client_get_section(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                          Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0].id = 0;
  items[0].type = ty::v64;
  // Null with status 0 means that no section is being rendered, so callers test the pointer.
  items[0].v.ptr = client_current_section(data(self, context));
  return 0;
}

// 1799 to 1802, read only: the margin's length (a style attribute record)
// while it is set, else null.
Status client_margin(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  if (count < 1 || !items) return st::bad_item;
  AttributeItem& it = items[0];
  // The four ids follow the order of the margins array: 1801 gives index 2, the top margin.
  const int32_t index = it.id - attr::margin_left;
  if (index < 0 || index >= 4) return st::attr_not_set;
  Margin& m = data(self, context)->margins[index];
  it.type = ty::v64;
  // Points into the client's own data, so it must not be freed or used after the client is gone.
  it.v.ptr = m.set ? &m.length : nullptr;
  return 0;
}

// The margins have no field offset (-1) and are answered by the accessor rows in kMethods. The
// proxy_table offset is taken within AdapterData, which holds because adapter is the first member
// of ClientData.
const AttributeDeclaration kAttributes[] = {
    {attr::proxy_table, offsetof(AdapterData, proxy_table), attraccess::read_write, ty::v64, 0, 0, 0},
    {attr::margin_left, -1, attraccess::read_only, ty::v64, 0, 0, 0},
    {attr::margin_right, -1, attraccess::read_only, ty::v64, 0, 0, 0},
    {attr::margin_top, -1, attraccess::read_only, ty::v64, 0, 0, 0},
    {attr::margin_bottom, -1, attraccess::read_only, ty::v64, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::new_, client_new, Bind::class_method},
    {sel::delete_, client_delete, Bind::instance},
    {sel::init, client_init, Bind::instance},
    {sel::term, client_init, Bind::instance},
    {sel::load_formats, client_load_formats, Bind::instance},
    {sel::config_dest, client_config_dest, Bind::instance},
    {sel::render, client_render, Bind::instance},
    {sel::render_section, client_render, Bind::instance},
    {sel::resolve_layout, client_resolve_layout, Bind::instance},
    {sel::get_section, client_get_section, Bind::instance},
    {sel::resolve_style, client_resolve_style, Bind::instance},
    {sel::resolve_style_by_name, client_resolve_style_by_name, Bind::instance},
    {sel::set_style_property, client_set_style_property, Bind::instance},
    {sel::push_local_frame, client_push, Bind::instance},
    {sel::pop_local_frame, client_pop, Bind::instance},
    {sel::transcode, client_transcode, Bind::instance},
    {attr::margin_left, client_margin, Bind::accessor},
    {attr::margin_right, client_margin, Bind::accessor},
    {attr::margin_top, client_margin, Bind::accessor},
    {attr::margin_bottom, client_margin, Bind::accessor},
};
}  // namespace

Status client_push_frame(ClientData* d, int32_t capacity, int32_t* depth) {
  // On refusal neither the count nor *depth changes.
  if (!client_model(d).push_frame(capacity < 1 ? kDefaultFrameCapacity : capacity)) return kNoFrame;
  *depth = ++d->frame_depth;
  return 0;
}

void client_pop_to(ClientData* d, int32_t depth) {
  const Model m = client_model(d);
  // With four frames and depth 2, frames 4, 3 and 2 go and frame 1 stays. A depth of 0 or less
  // pops down to none, where the second test stops the loop; a depth above the current one pops
  // nothing.
  while (d->frame_depth >= depth && d->frame_depth > 0) {
    m.pop_frame();
    --d->frame_depth;
  }
}

ModelRef client_current_section(const ClientData* d) {
  return d->section_count > 0 ? d->sections[d->section_count - 1] : nullptr;
}

Status biclient(ClassRequest* request) {
  return setup_class(request,
                     {"BI", "CLIENT", "BI.ADAPTER", kBiModules, kAttributes, sizeof(ClientData), 1, kAdapterClassWord},
                     kMethods);
}
