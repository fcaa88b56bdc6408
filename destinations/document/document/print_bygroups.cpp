// print_bygroups: the by-group values stored with the output of an entry, or
// of every output entry below a directory, as listings of the template
// "Base.Document.Bygroups" broadcast through an output manager. One listing
// holds the rows of consecutive entries whose by-groups share a description;
// a new description closes it and opens the next. Entries that share their
// stored values with the entry listed before them add no row.
//
// A listing's columns: "Path" (only when a directory is walked), "Type",
// then one column per variable of the description, each bound to the value
// slot of the restored description, which the stored values fill.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "destinations/document/document/listing_support.h"
#include "destinations/document/document/replay_context.h"
#include "destinations/document/document/restore_internal.h"
#include "destinations/document/document/storage_methods.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "hostcm/entry_keys.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/data_records.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kTemplate[] = "Base.Document.Bygroups";
constexpr char kName[] = "Bygroups";
constexpr int32_t kLabelMessage = 711;
constexpr int64_t kExtent = 1024;
constexpr uint32_t kReplaying = 0x8000000;  // the session's "document replay in progress" bit
constexpr int32_t kPathWidth = 512;         // a heading that is a path name
constexpr int32_t kNameWidth = 45;          // a heading of name and copy number (depth 0)
constexpr int32_t kTypeWidth = 8;
constexpr int32_t kOrderDisplay = 1, kOrderLast = 3;

// What a walk keeps between the entries it lists.
struct Listing {
  DocumentData* d = nullptr;
  Object* manager = nullptr;
  Pool* pool = nullptr;
  int32_t depth_limit = -1;
  int32_t order = kOrderDisplay;
  bool headed = false;              // a directory is walked: the rows have a "Path"
  std::string pathname;             // the walked entry, document name first
  Object* opened_in = nullptr;      // the document the open listing's description is of
  int32_t meta = 0;                 // that description's number (0: no listing open)
  Object* description = nullptr;    // its data object: the value slots
  Object* data = nullptr;           // the listing's data object
  Object* output = nullptr;         // the listing, added at the manager
  Object* last_document = nullptr;  // the entry listed last: its document and keys
  int32_t last_meta = 0, last_values = 0;
  std::array<char, kPathWidth> heading{};
  std::array<char, kTypeWidth> type{};
};

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// Blank-padded into a fixed column buffer, cut to its width.
template <size_t N>
void set_fixed(std::array<char, N>& buffer, std::string_view text) {
  buffer.fill(' ');
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), N));
}

int32_t heading_width(const Listing& l) { return l.depth_limit != 0 ? kPathWidth : kNameWidth; }

// A text column over a fixed buffer of `width` bytes.
Status fixed_column(Listing& l, const char* name, int32_t width, char* buffer) {
  return send(l.data, sel::new_col, item_i32(attr::value_type, coltype::text), listing_handle(l.d, attr::name, name),
              item_i32(attr::length, -width), item_ptr(attr::source, buffer),
              item_obj(attr::string_manager, l.d->string_manager));
}

// A column of the listing for a variable of the description, over its slot.
Status variable_column(Listing& l, const ColumnRecord* c) {
  const char flag = static_cast<char>(c->flags);
  AttributeItem flags = item_of(attr::flags, ty::text);
  flags.v.counted.len = flags.v.counted.cap = 1;
  flags.p.text = &flag;
  const bool text = column_is_text(c);
  AttributeItem items[] = {handle_item(attr::name, c->name),
                           handle_item(attr::label, c->name),
                           item_i32(attr::value_type, c->type),
                           item_i32(attr::length, c->width),
                           handle_item(attr::format_name, c->format_name),
                           item_i32(attr::col_width, c->format_width),
                           item_i32(attr::decimals, c->decimals),
                           listing_handle(l.d, attr::template_name, text ? "_charvar_" : "_numvar_"),
                           flags,
                           item_ptr(attr::source, c->source),
                           item_obj(attr::string_manager, l.d->string_manager)};
  return send(l.data, sel::new_col, std::span<AttributeItem>(items));
}

// The listing's data object: named as the description, its columns.
Status make_listing_data(Listing& l) {
  AttributeItem name = item_of(attr::name, ty::handle);
  Status s = send(l.description, sel::get_attrs, name);
  if (failed(s)) return s;
  const AttributeItem placement = item_ptr(attr::pool, l.pool);
  if (failed(s = host_new_inst("yol", "data", &l.data, &placement))) return s;
  if (name.status == 0 && name.v.ptr && failed(s = send(l.data, sel::set_attrs, name))) return s;
  if (l.headed && failed(s = fixed_column(l, "Path", heading_width(l), l.heading.data()))) return s;
  if (failed(s = fixed_column(l, "Type", kTypeWidth, l.type.data()))) return s;
  AttributeItem first = item_of(attr::first_column, ty::pointer);
  if (failed(s = send(l.description, sel::get_attrs, first))) return s;
  for (const auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c && !failed(s); c = c->next)
    s = variable_column(l, c);
  return failed(s) ? s : send(l.data, sel::init);
}

std::string_view order_text(int32_t order) {
  return order == 1 ? "Insertion" : order == 2 ? "Datetime" : "Alphabetic";
}

// The listing added at the manager, with the walk's path, order and levels.
Status add_listing(Listing& l) {
  const AttributeItem levels = l.depth_limit == -1 ? listing_handle(l.d, attr::scalar_value, "All")
                                                   : item_i32(attr::scalar_value, l.depth_limit + 1);
  AttributeItem items[] = {item_obj_out(attr::positional),
                           item_obj(attr::positional, l.data),
                           listing_handle(l.d, attr::template_name, kTemplate),
                           listing_handle(l.d, attr::name, kName),
                           listing_handle(l.d, attr::label, listing_message(kLabelMessage)),
                           listing_handle(l.d, attr::scalar_name, "pathname"),
                           listing_handle(l.d, attr::scalar_value, l.pathname),
                           listing_handle(l.d, attr::scalar_name, "order"),
                           listing_handle(l.d, attr::scalar_value, order_text(l.order)),
                           listing_handle(l.d, attr::scalar_name, "levels"),
                           levels};
  Status s = send(l.manager, sel::add_output, std::span<AttributeItem>(items));
  if (!failed(s)) l.output = items[0].type == ty::object ? items[0].v.obj : nullptr;
  return s;
}

// The description's saved formats go to the session as a replay's would.
Status replay_formats(Listing& l) {
  uint32_t* options = l.d->yol.options;
  if (options) *options |= kReplaying;
  const Status s = send(l.description, sel::replay);
  if (options) *options &= ~kReplaying;
  return s;
}

Status close_listing(Listing& l) {
  Status s = 0;
  if (l.data) s = send(l.data, sel::term, item_i32(attr::delete_on_term, 0));
  if (l.output) {
    const Status ended = send(l.manager, sel::end_output, item_obj(attr::positional, l.output));
    if (!failed(s)) s = ended;
  }
  if (l.data) host_delete(l.data);
  if (l.description) host_delete(l.description);
  l.data = l.description = l.output = nullptr;
  l.opened_in = nullptr;
  l.meta = 0;
  return s;
}

Status open_listing(Listing& l, PathOpen& p, int32_t meta) {
  Status s = restore_bygroup_description(p, l.pool, meta, &l.description);
  if (failed(s)) return s;
  l.opened_in = p.document;
  l.meta = meta;
  if (failed(s = make_listing_data(l))) return s;
  if (failed(s = add_listing(l))) return s;
  return replay_formats(l);
}

// One entry's by-group: its values (member `values`) of description `meta`
// as a row, in the listing of that description.
Status list_bygroup(Listing& l, PathOpen& p, int32_t values, int32_t meta) {
  const std::string pool(docpool::buffers);
  IsHandle m = 0;
  TaggedCursor c;
  Status s = read_whole(p.store, pool.c_str(), int32_t(pool.size()), values, &m, &c);
  int64_t word = 0;
  if (!failed(s) && c.read_i64(&word) != 0) s = st::short_read;
  if (!failed(s) && (meta != l.meta || p.document != l.opened_in)) s = close_listing(l);
  if (!failed(s) && !l.description) s = open_listing(l, p, meta);
  if (!failed(s)) s = fill_bygroup_values(c, l.description);
  if (m) xysclos(m, 0);
  return failed(s) ? s : send(l.data, sel::put, item_i32(attr::stored_values, 1));
}

// An output entry of `document` (header `h`): its stored object's header
// says whether it has a by-group; one that shares the last entry's adds none.
Status list_entry(Listing& l, Object* document, const doc_entry_ext& h, std::string_view entry) {
  PathOpen p;
  p.document = document;
  p.data = document_data(document, document_class());
  Status s = open_document_store(document_name(p.data), is_access::read, &p.store);
  doc_entry_ext object{};
  if (!failed(s)) s = read_header(pool_ref(p, docpool::objs, h.keys[objkey::meta]), &object);
  if (s > 0) s = docst::damaged;
  const int32_t values = object.keys[objkey::bygroup_buffers];
  const int32_t meta = object.keys[objkey::bygroup_meta];
  const bool repeated = document == l.last_document && values == l.last_values && meta == l.last_meta;
  if (!failed(s) && values != 0 && !repeated) {
    set_fixed(l.type, listing_message(doc_entry_view_message(h.app_data)));
    s = list_bygroup(l, p, values, meta);
    l.last_document = document;
    l.last_values = values;
    l.last_meta = meta;
  }
  if (p.store) xysclos(p.store, 0);
  if (failed(s))
    host_log_error("Document " + std::string(document_name(p.data)) + ", entry " + std::string(entry) +
                   ": its by-group could not be listed: " + host_status_text(s));
  return s;
}

// A row's heading: the entry's path name, or at depth 0 its name and copy number.
void set_heading(Listing& l, std::string_view name, int32_t number, std::string_view path) {
  if (l.depth_limit != 0) return set_fixed(l.heading, path);
  if (name == "\\") return set_fixed(l.heading, name);
  std::array<char, kNameWidth + 1> text{};
  std::snprintf(text.data(), text.size(), "%.*s#%d ", static_cast<int>(name.size()), name.data(), number);
  set_fixed(l.heading, std::string_view(text.data()).substr(0, kNameWidth));
}

// Every output entry below the directory `path`, as the iterator delivers them.
Status walk(Listing& l, Object* document, const std::string& path) {
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, path),
                            item_i32(attr::depth_limit, l.depth_limit), item_i32(attr::walk_order, l.order)};
  Status s = send(document, sel::new_iter, std::span<AttributeItem>(attach));
  if (failed(s)) return s;
  Object* iterator = attach[0].v.obj;
  for (;;) {
    AttributeItem next[] = {item_of(attr::positional, ty::flag), item_i32(attr::entry_type_mask, ~dochdr::system_item),
                            item_of(attr::entry_info, ty::pointer), item_of(attr::name, ty::text),
                            item_of(attr::number, ty::i32),         item_of(attr::path, ty::text),
                            item_of(attr::document, ty::object)};
    s = send(iterator, sel::next, std::span<AttributeItem>(next));
    if (failed(s) || (s == 0 && item_int(next[0]))) break;
    if (s != 0) continue;  // a link that leads nowhere: logged, the walk goes on
    doc_entry_ext h{};
    decode_doc_entry_ext(static_cast<const uint8_t*>(next[2].v.ptr), &h);
    if (!(h.type_flags & doctype::object)) continue;
    Object* holder = next[6].type == ty::object && next[6].v.obj ? next[6].v.obj : document;
    set_heading(l, next[3].text_view(), next[4].v.i32, next[5].text_view().substr(0, kPathWidth));
    if (failed(s = list_entry(l, holder, h, next[5].text_view()))) break;
  }
  host_delete(iterator);
  return s;
}

// The named entry: an output entry listed alone, anything else walked.
Status list_path(Listing& l, Object* self, const AttributeItem& item) {
  PathOpen p;
  p.document = self;
  p.data = l.d;
  Status s = open_item_path(p, &item, pathaccess::read);
  if (failed(s)) {
    path_failure(p.data, p.path, s);
    close_path(p, false);
    return s;
  }
  doc_entry_ext h{};
  decode_doc_entry_ext(p.path->entry_header, &h);
  l.pathname = listing_path(p.data, p.path);
  const std::string text = p.path->name_length == 0 ? std::string("\\") : path_text(p.path);
  // The walk reads the document by itself; a document a link led to stays
  // with it until it ends.
  Object* holder = p.document;
  Object* kept = p.switched;
  p.switched = nullptr;
  close_path(p, false);
  if (h.type_flags & doctype::object) {
    s = list_entry(l, holder, h, text);
  } else {
    l.headed = true;
    s = walk(l, holder, text);
  }
  if (kept) host_delete(kept);
  return s;
}
}  // namespace

Status doc_print_bygroups(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items) return st::bad_item;
  Items in(count, items);
  Listing l;
  l.d = document_data(self, context);
  l.depth_limit = in.i32(attr::depth_limit, -1);
  l.order = in.i32(attr::walk_order, kOrderDisplay);
  if (l.order < kOrderDisplay || l.order > kOrderLast || l.depth_limit < -1) return st::bad_item;
  ListingManager manager;
  Status s = manager.open();
  if (failed(s)) return s;
  l.manager = manager.get();
  if (!(l.pool = wmrpc(0, kExtent, 0, nullptr))) return st::out_of_memory;
  s = list_path(l, self, items[0]);
  const Status closed = close_listing(l);
  xmpoold(l.pool);
  return failed(s) ? s : closed;
}
