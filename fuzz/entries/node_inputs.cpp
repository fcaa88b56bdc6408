/*
 * Turns the input's parts into a real store on disk and then walks that store through node
 * objects, as two separate stages. make_store writes the root, the directory D with its nested E,
 * and an optional link L, and closes its handles before store_node binds a node to the same store
 * by name. From there browse lists children level by level, open_by_name reaches D and L without
 * the listing, and dump is optional. The building helpers stop at the first failure, while
 * browsing goes on after one and remembers it.
 */
#include "fuzz/entries/node_inputs.h"

#include <algorithm>
#include <span>
#include <array>
#include <string>
#include <string_view>

#include "fuzz/entries/input_parts.h"
#include "host/classes/methods.h"
#include "host/collections/collection_list.h"
#include "host/collections/collection_tree.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/core/options.h"
#include "host/core/selectors.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/object_store.h"

namespace {
constexpr char kStore[] = "WORK.FUZZ";
constexpr size_t kParts = 8;
// Children restored below each level (a store has only a few).
constexpr int32_t kMostChildren = 8;

namespace part {
// These index both bytes and given of Parts, so they must stay below kParts and agree with the
// part numbers of the input layout; renumbering them changes what an existing corpus means.
constexpr size_t label_member = 0, type_member = 1, info = 2, member = 3, link_target = 4, label = 5,
                 inner_type = 6, inner_info = 7;
}

using Parts = InputParts<kParts>;

Status write_member(IsHandle directory, std::string_view name, std::string_view bytes) {
  return write_input_member(directory, name, bytes);
}

Status make_directory(IsHandle parent, std::string_view name, std::string_view info, std::string_view label,
                      IsHandle* out) {
  return make_input_directory(parent, name, info, label, out);
}

// E is made even when neither of its parts was given, so a D that was filled without failure has a
// second level for browse to descend into.
Status fill_inner(IsHandle d, const Parts& p) {
  IsHandle e = 0;
  Status s = make_directory(d, "E", p.bytes[part::inner_info], {}, &e);
  if (failed(s)) return s;
  if (p.given[part::inner_type]) s = write_member(e, kTypeMember, p.bytes[part::inner_type]);
  // The handle is closed after a failed write too; the write's failure is then answered in
  // preference to the close's.
  const Status c = xysclos(e, 0);
  return failed(s) ? s : c;
}

// A part that was given but is empty still reaches write_member, while an absent one leaves its
// member out, so the two cases make different directories. After the first failure the remaining
// steps are skipped.
Status fill_directory(IsHandle d, const Parts& p) {
  Status s = 0;
  if (p.given[part::label_member]) s = write_member(d, "_label_", p.bytes[part::label_member]);
  if (!failed(s) && p.given[part::type_member]) s = write_member(d, kTypeMember, p.bytes[part::type_member]);
  if (!failed(s) && p.given[part::member]) s = write_member(d, "m", p.bytes[part::member]);
  if (!failed(s)) s = fill_inner(d, p);
  return s;
}

Status make_link(IsHandle root, std::string_view target) {
  IsHandle l = 0;
  Status s = open_input_entry(root, "L", is_kind::link, is_access::write_new, nullptr, &l);
  if (failed(s)) return s;
  s = xyswrit(l, "*S", size32(target.size()), target.data());
  const Status c = xysclos(l, 0);
  return failed(s) ? s : c;
}

Status make_store(const Parts& p) {
  IsHandle store = 0, root = 0, d = 0;
  Status s = open_input_entry(0, kStore, is_kind::store, is_access::write_new, nullptr, &store);
  if (failed(s)) return s;
  s = make_directory(store, "\\", {}, {}, &root);
  if (!failed(s)) s = make_directory(root, "D", p.bytes[part::info], p.bytes[part::label], &d);
  if (!failed(s)) s = fill_directory(d, p);
  // D is closed before the link is made, and the root before the store. A handle still 0 belongs
  // to a step that was not reached or opened nothing, and is skipped. Only the store's own close
  // can turn a success into a failure.
  if (d) xysclos(d, 0);
  if (!failed(s) && p.given[part::link_target]) s = make_link(root, p.bytes[part::link_target]);
  if (root) xysclos(root, 0);
  const Status c = xysclos(store, 0);
  return failed(s) ? s : c;
}

// Every record a browser shows of a node, the stored object recreated under
// the node itself; the texts and objects answered go with the node.
Status restore_records(Object* node) {
  // The items made by item_of and item_obj_out are answers to be filled in; the last two are
  // inputs that name the node as parent and context of the recreated object.
  AttributeItem items[] = {item_of(attr::entry_info, ty::text),    item_of(attr::label, ty::text),
                           item_of(attr::family, ty::text),  item_of(attr::node_type, ty::text),
                           item_of(attr::created, ty::dbl),  item_of(attr::date_stamp, ty::dbl),
                           item_of(attr::node_size, ty::dbl),     item_of(attr::link_size, ty::dbl),
                           item_obj_out(attr::object),       item_obj(attr::restore_parent, node),
                           item_obj(attr::restore_context, node)};
  constexpr int32_t kCount = sizeof items / sizeof items[0];
  Status s = wobmth(node, nullptr, sel::restore, kCount, items);
  // Runs whatever the status, so an object answered before a failure is deleted as well.
  for (const AttributeItem& it : items)
    if (it.id == attr::object && it.type == ty::object && it.v.obj) host_delete(it.v.obj);
  return s;
}

// A child opened by name: how a browser reaches an entry its listing leaves
// out (a directory without listing flags, whose label is its "_label_").
Status open_by_name(Object* node, std::string_view name) {
  AttributeItem open[3] = {item_obj_out(0), item_text(attr::name, name), item_i32(attr::number, -1)};
  Status s = send(node, sel::open_child, std::span(open, 3));
  // A success that answers no object is passed on as a success, with no records to read.
  if (failed(s) || !open[0].v.obj) return s;
  s = restore_records(open[0].v.obj);
  send(node, sel::close);
  return s;
}

// The children listed, each child's records, and the children of each child
// that is not a link (a link is shown as it stands, not opened).
Status browse(Object* node, int32_t sort, int32_t depth) {
  AttributeItem make[2] = {item_i32(attr::child_count, -1), item_i32(attr::sort, sort)};
  // A failure here does not end the walk: the loop still visits whatever children the node has.
  Status first = send(node, sel::make_children, std::span(make, 2));
  int32_t n = 0;
  // The cap counts per level. Called with depth 1, the walk restores at most 8 children and 8
  // below each, 8 + 64 = 72 nodes.
  for (Object* c = tree_data(node)->first_child; c && n < kMostChildren; c = tree_data(c)->next, ++n) {
    Status s = restore_records(c);
    // Once first holds a failure it is kept; until then each newer status replaces it.
    if (!failed(first)) first = s;
    if (depth > 0 && !node_flag(node_of(c), nodeflag::link)) {
      s = browse(c, sort, depth - 1);
      if (!failed(first)) first = s;
    }
  }
  return first;
}

void dump(Object* node) {
  if (failed(host_option_set("DEBUG", "IST=2"))) return;
  Object* target = xobinit(nullptr);
  AttributeItem items[3] = {item_ptr(0, nullptr), item_obj_out(0), item_obj(attr::list_target, target)};
  if (!failed(send(node, sel::dump, std::span(items, 3))) && items[1].v.obj) host_delete(items[1].v.obj);
  // DEBUG is set a second time so that the level asked for above does not stay in force for the
  // next input.
  host_option_set("DEBUG", "");
}

// Answers a bound node that the caller must delete, or null when either the creation or the bind
// fails; a node that could not be bound is deleted here.
Object* store_node() {
  Object* node = nullptr;
  if (failed(host_new_inst("yol", "ObjectStore", &node, nullptr))) return nullptr;
  AttributeItem bind[4] = {item_obj(0, nullptr), item_text(0, kStore), item_text(0, kStore),
                           item_text(attr::store_location_in, kStore)};
  if (failed(send(node, sel::bind, std::span(bind, 4)))) {
    host_delete(node);
    return nullptr;
  }
  return node;
}
}  // namespace

Status browse_node_input(const uint8_t* data, size_t size) {
  const Parts p = split_input<kParts>(data, size);
  Status s = make_store(p);
  if (failed(s)) return s;
  Object* node = store_node();
  if (!node) return node_st::invalid;
  // The low two bits are the sort order, so switches of 6 (binary 110) sort by 2 and also dump.
  // Depth 1 reaches D and then E.
  s = browse(node, p.switches & 3, 1);
  for (std::string_view name : {"D", "L"}) {
    const Status opened = open_by_name(node, name);
    // L is asked for in every run, but without a link target it was never made, so its failure
    // counts only when that part was given.
    if (!failed(s) && (name == "D" || p.given[part::link_target])) s = opened;
  }
  if (p.switches & 4) dump(node);
  host_delete(node);
  return s;
}
