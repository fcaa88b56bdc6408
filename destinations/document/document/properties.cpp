// properties: what one entry is — its header, label, item-store path name,
// dates, use count, flags, size, link target and stored object number —
// each answered only when the caller asked for it. With the entry alone it
// answers whether the entry can be opened.
#include <cstring>
#include <string>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/properties_method.h"
#include "destinations/document/document/restore_internal.h"
#include "destinations/document/document/tree_internal.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/session_trace.h"

namespace {
constexpr char kStoreType[] = "_storetype_";

// The info request for the items asked.
int32_t request_of(const Items& in) {
  const std::pair<int16_t, int32_t> wanted[] = {{attr::label, is_info::label},
                                                {attr::node_size, is_info::size},
                                                {attr::path, is_info::path},
                                                {attr::entry_created, is_info::created},
                                                {attr::entry_modified, is_info::modified},
                                                {attr::entry_use_count, is_info::use_count}};
  int32_t request = 0;
  for (const auto& [id, bit] : wanted)
    if (in.has(id)) request |= bit;
  return request;
}

void answer_double(AttributeItem* item, double value) {
  if (item) *item = item_double(item->id, value);
}
void answer_flag(AttributeItem* item, bool on) {
  if (item) *item = item_flag(item->id, on ? 1 : 0);
}

// A link's target: "\" and the target document's name when it names one,
// then the stored path.
Status link_target(IsHandle entry_dir, std::string* target) {
  std::string document, path;
  Status s = read_link_record(entry_dir, &document, &path);
  if (failed(s)) return s;
  if (!document.empty()) *target = "\\" + document;
  target->append(path);
  return 0;
}

// Size (381): 0 under the host's GENERIC option; an output's stored object
// or a link's own directory summed below; any other entry its item size.
Status size_of(PathOpen& p, const doc_entry_ext& h, const StoreInfo& info, bool measure_anyway, double* size) {
  *size = 0;
  if (!measure_anyway) {
    int64_t generic = 0;
    Status s = xyrngef(option::generic, &generic);
    if (failed(s)) return s;
    if (generic) return 0;
  }
  if (h.type_flags & doctype::object) {
    const ItemRef r = pool_ref(p, docpool::objs, h.keys[objkey::meta]);
    IsHandle dir = 0;
    int32_t n = r.number;
    Status s = xysopen(r.dir, &dir, r.name.c_str(), r.length(), &n, is_kind::directory, is_access::read, nullptr);
    if (failed(s)) return s;
    s = get_size(dir, size);
    xysclos(dir, 0);
    return s;
  }
  if (h.type_flags & doctype::link) return get_size(p.path->results_dir, size);
  *size = double(uint32_t(info.size));
  return 0;
}

// Total size (2333): an output or link measured as for 381 whatever GENERIC
// says; a directory the sizes of every output and link below it, as a walk of
// the document's iterator reports them.
Status total_size(PathOpen& p, const doc_entry_ext& h, const StoreInfo& info, int32_t mode, double* total) {
  *total = 0;
  if (h.type_flags & (doctype::object | doctype::link)) return size_of(p, h, info, true, total);
  const std::string path = path_text(p.path);
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, path),
                            item_i32(attr::access, mode), item_i32(attr::depth_limit, -1)};
  Status s = send(p.document, sel::new_iter, std::span<AttributeItem>(attach));
  Object* iterator = attach[0].type == ty::object ? attach[0].v.obj : nullptr;
  if (failed(s)) return s;
  for (;;) {
    AttributeItem next[] = {item_of(attr::positional, ty::flag), item_i32(attr::entry_type_mask, ~dochdr::system_item),
                            item_of(attr::node_size, ty::dbl), item_of(attr::entry_info, ty::pointer)};
    s = send(iterator, sel::next, std::span<AttributeItem>(next));
    if (failed(s) || (s == 0 && item_int(next[0]))) break;
    if (s != 0) continue;  // a link that leads nowhere
    doc_entry_ext e{};
    decode_doc_entry_ext(static_cast<const uint8_t*>(next[3].v.ptr), &e);
    if (e.type_flags & (doctype::object | doctype::link)) *total += next[2].v.d;
  }
  host_delete(iterator);
  return failed(s) ? s : 0;
}

Status fill(PathOpen& p, const Items& in, DocumentState& buffers) {
  const ItemRef r = entry_ref(p, p.path);
  const char* name = r.root ? kStoreType : r.name.c_str();
  const int32_t length = r.root ? int32_t(sizeof kStoreType - 1) : r.length();
  StoreInfo info{};
  const int32_t request = request_of(in);
  Status s = request ? xysinfo(r.dir, &info, name, length, r.number, request | is_info::data) : 0;
  if (failed(s)) return s;
  doc_entry_ext h{};
  decode_doc_entry_ext(p.path->entry_header, &h);
  std::memcpy(buffers.header, p.path->entry_header, sizeof buffers.header);
  Pool* pool = answer_pool(in, p.document);
  s = answer_pool_text(in.find(attr::path), pool, {info.path ? info.path : "", size_t(info.path_length)});
  if (AttributeItem* label = in.find(attr::label)) {
    buffers.label.assign(info.label ? info.label : "", size_t(info.label_length));
    *label = item_text(attr::label, buffers.label);
  }
  if (!failed(s) && in.has(attr::link_target_text)) {
    std::string target;
    if (h.type_flags & doctype::link) s = link_target(p.path->results_dir, &target);
    if (!failed(s)) s = answer_pool_text(in.find(attr::link_target_text), pool, target);
  }
  if (AttributeItem* header = in.find(attr::entry_info)) *header = item_ptr(attr::entry_info, buffers.header);
  answer_double(in.find(attr::entry_created), info.created);
  answer_double(in.find(attr::entry_modified), info.date_stamp);
  if (AttributeItem* uses = in.find(attr::entry_use_count)) *uses = item_i32(uses->id, info.use_count);
  answer_flag(in.find(attr::entry_hidden), h.app_data & dochdr::hidden);
  answer_flag(in.find(attr::entry_system), h.type_flags & dochdr::system_item);
  double size = 0;
  if (!failed(s) && in.has(attr::node_size)) s = size_of(p, h, info, false, &size);
  answer_double(in.find(attr::node_size), size);
  double total = 0;
  if (!failed(s) && in.has(attr::total_size))
    s = total_size(p, h, info, in.i32(attr::access, pathaccess::read | pathaccess::no_follow), &total);
  answer_double(in.find(attr::total_size), total);
  if (AttributeItem* templ = in.find(attr::template_name); templ && !failed(s)) {
    std::string text;
    if (h.app_data & 1) s = stored_template_name(p, h.keys[objkey::meta], &text);
    if (!failed(s)) s = answer_pool_text(templ, pool, text);
  }
  if (AttributeItem* object = in.find(attr::stored_object))
    *object = item_i32(object->id, (h.type_flags & doctype::object) ? h.keys[objkey::meta] : 0);
  // Our item store keeps no integer of its own for request 0x40.
  if (AttributeItem* kept = in.find(attr::store_integer)) *kept = item_i32(kept->id, 0);
  return s;
}
}  // namespace

Status doc_properties(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  DocumentData* d = document_data(self, context);
  PathOpen p;
  p.document = self;
  p.data = d;
  Status s = open_item_path(p, in.at(0), in.i32(attr::access, pathaccess::read | pathaccess::no_follow));
  if (!failed(s)) s = fill(p, in, *d->state);
  if (failed(s)) path_failure(p.data, p.path, s);
  close_path(p, false);
  return s;
}
