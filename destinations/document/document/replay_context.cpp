// The context of a stored entry sent again before it is replayed: page
// events, template titles and the by-group (see replay_context.h).
#include "destinations/document/document/replay_context.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/document/document/restore_internal.h"
#include "host/classes/methods.h"
#include "host/classes/dependents.h"
#include "host/formats/formats.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_services.h"

namespace {
constexpr uint16_t kObjectArray = 26;  // a counted array of objects
constexpr int32_t kTitleRoom = 10;     // title lines a set holds at most
constexpr char kByName[] = "_bygroup_";
constexpr char kByView[] = "BY_VIEW";

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// What a stored read answers: anything but a clean read is damage.
Status settled(Status s) { return s == 0 ? 0 : (failed(s) && !status_is(s, st::short_read) ? s : docst::damaged); }

// One page event: its item count, then the items as they were stored.
Status send_page(ReplayContext& r, TaggedCursor& c) {
  int32_t n = 0;
  if (c.read_i32(&n) != 0 || n > c.remaining()) return docst::damaged;
  std::vector<AttributeItem> items(size_t(std::max(n, 0)));
  for (AttributeItem& it : items)
    if (Status s = settled(yolv::yolrspb(&c, &it, r.pool, nullptr, nullptr, nullptr, nullptr)); s != 0)
      return failed(s) ? s : docst::damaged;
  return send(r.manager, sel::page, std::span<AttributeItem>(items));
}

// Tells the manager's listeners of the by-group: continued, or ended.
Status cast_bygroup(ReplayContext& r, bool ended) {
  if (!host_has_dependents(r.manager)) return 0;
  if (!ended)
    return send(r.manager, sel::changed, item_i32(attr::positional, sel::bygroup), item_i32(attr::aspect, sel::bygroup));
  return send(r.manager, sel::changed, item_i32(attr::positional, sel::bygroup), item_i32(attr::aspect, sel::bygroup),
              item_i32(attr::reader_items, -1), item_obj(attr::function_state, r.manager));
}

// The output object that carries the by-group to the destinations, added
// at the manager (which broadcasts it); none when that fails.
Status add_by_output(ReplayContext& r, PathOpen& p) {
  const AttributeItem placement = item_ptr(attr::pool, r.pool);
  Object* strings = p.data->string_manager;
  AttributeItem more[] = {item_obj(attr::positional, nullptr), item_obj(attr::positional, r.by_data),
                          handle_item(attr::view_name, yolv::yolstxt(strings, kByView, int32_t(sizeof kByView - 1))),
                          item_flag(attr::view_flag, 1)};
  const AttributeItem with[] = {item_obj(attr::string_manager, strings), item_list(attr::continuation, more, 4)};
  Object* output = nullptr;
  Status s = host_new_inst("yol", "output", &output, &placement, 2, with);
  if (failed(s)) return s;
  s = send(r.manager, sel::add_output, item_obj(attr::positional, output));
  if (failed(s)) {
    host_delete(output);
    return s;
  }
  r.by_output = output;
  return 0;
}

// The stored values of a group become the by-group's current row.
Status put_values(ReplayContext& r, TaggedCursor& c) {
  Status s = fill_bygroup_values(c, r.by_data);
  if (status_is(s, st::short_read)) return docst::damaged;
  return failed(s) ? s : send(r.by_data, sel::put, item_i32(attr::stored_values, 1));
}

// The by view over the by-group's output: it reads each row put and expands
// the by-group references of title lines with the current row's values. A
// session without the view class replays the lines as they were stored.
Status bind_by_view(ReplayContext& r, Object* document) {
  const AttributeItem placement = item_ptr(attr::pool, r.pool);
  Object* view = nullptr;
  Status s = host_new_inst("yol", "by_view", &view, &placement);
  if (status_is(s, st::class_not_found)) return 0;
  if (failed(s)) return s;
  s = send(view, sel::set_attrs, item_i32(attr::shared_pool, 1));
  if (!failed(s))
    s = send(view, sel::model, item_obj(attr::output_interface, r.by_output), item_obj(attr::adapter_object, document));
  if (failed(s)) {
    host_delete(view);
    return s;
  }
  r.by_view = view;
  return 0;
}

// A new by-group: the destinations hear of it, then its data and output
// objects and its view.
Status start_bygroup(ReplayContext& r, PathOpen& p, int32_t meta) {
  Status s = send(r.manager, sel::bygroup, item_obj(attr::result_object, r.manager));
  if (!failed(s)) s = restore_bygroup_description(p, r.pool, meta, &r.by_data);
  if (failed(s)) return s;
  r.bygroup = meta;
  if (failed(s = add_by_output(r, p))) return s;
  return bind_by_view(r, p.document);
}
}  // namespace

void replay_context_enter(ReplayContext& r, Object* document) {
  if (r.document == document) return;
  r.document = document;
  r.titles = 0;
  r.bygroup = 0;
}

Status replay_pages(ReplayContext& r, PathOpen& p, int32_t number) {
  if (number <= 0) return 0;
  IsHandle m = 0;
  TaggedCursor c;
  int32_t pages = 0;
  Status s = read_pool_record(p.store, docpool::pages, number, &m, &c, &pages);
  for (int32_t i = 0; i < pages && !failed(s); ++i) s = send_page(r, c);
  if (m) xysclos(m, 0);
  return s;
}

Status replay_titles(ReplayContext& r, PathOpen& p, int32_t number) {
  if (number == r.titles) return 0;
  std::vector<AttributeItem> room(kTitleRoom, item_obj(attr::positional, nullptr));
  AttributeItem list = item_list(attr::positional, room.data(), uint16_t(room.size()));
  Status s = number > 0 ? restore_titles(p, number, r.pool, &list) : 0;
  if (failed(s)) return s;
  const uint16_t count = number > 0 ? list.v.counted.len : 0;
  r.titles = number;
  auto** array = count ? static_cast<Object**>(pool_alloc(r.pool, int64_t{count} * int64_t(sizeof(Object*)))) : nullptr;
  if (count && !array) return docst::no_memory;
  for (uint16_t i = 0; i < count; ++i) array[i] = room[i].v.obj;
  AttributeItem titles = item_of(attr::positional, kObjectArray);
  titles.v.counted.len = count;
  titles.p.ptr = array;
  return send(r.manager, sel::title, titles);
}

Status replay_bygroup(ReplayContext& r, PathOpen& p, int32_t values, int32_t meta) {
  if (values <= 0) return end_replay_bygroup(r);
  const std::string pool(docpool::buffers);
  IsHandle m = 0;
  TaggedCursor c;
  Status s = read_whole(p.store, pool.c_str(), int32_t(pool.size()), values, &m, &c);
  int64_t word = 0;
  if (!failed(s) && c.read_i64(&word) != 0) s = docst::damaged;
  if (!failed(s)) {
    if (meta == r.bygroup && r.by_data) {
      s = cast_bygroup(r, false);
    } else {
      s = end_replay_bygroup(r);
      if (!failed(s)) s = start_bygroup(r, p, meta);
    }
  }
  if (!failed(s)) s = put_values(r, c);
  if (m) xysclos(m, 0);
  return s;
}

Status end_replay_bygroup(ReplayContext& r) {
  // The view goes first: it reads the data object and hangs on the output.
  if (r.by_view) host_delete(r.by_view);
  r.by_view = nullptr;
  Object* data = r.by_data;
  Object* output = r.by_output;
  r.by_data = r.by_output = nullptr;
  r.bygroup = 0;
  if (!output) {
    if (data) host_delete(data);
    return 0;
  }
  // The data object is kept through its end: it goes below, after the output.
  const Status termed = data ? send(data, sel::term, item_i32(attr::delete_on_term, 0)) : Status{0};
  const Status ended = send(r.manager, sel::end_output, item_obj(attr::positional, output));
  host_delete(output);
  if (data) host_delete(data);
  const Status cast = cast_bygroup(r, true);
  if (failed(termed)) return termed;
  return failed(ended) ? ended : cast;
}

Status restore_bygroup_description(PathOpen& p, Pool* pool, int32_t meta, Object** out) {
  const AttributeItem placement = item_ptr(attr::pool, pool);
  Object* strings = p.data->string_manager;
  Status s = host_new_inst("yol", "data", out, &placement);
  if (failed(s)) return s;
  const StringHandle name = yolv::yolstxt(strings, kByName, int32_t(sizeof kByName - 1));
  s = send(*out, sel::set_attrs, item_i32(attr::every_row, 1), handle_item(attr::name, name));
  if (!failed(s))
    s = send(*out, sel::restore, item_stream(attr::positional, p.store), item_i32(attr::positional, meta),
             item_obj(attr::positional, strings));
  if (failed(s)) {
    host_delete(*out);
    *out = nullptr;
  }
  return s;
}

Status fill_bygroup_values(TaggedCursor& c, Object* description) {
  AttributeItem first = item_of(attr::first_column, ty::pointer);
  Status s = send(description, sel::get_attrs, first);
  if (failed(s)) return s;
  for (ColumnRecord* col = static_cast<ColumnRecord*>(first.v.ptr); col; col = col->next) {
    auto* slot = static_cast<uint8_t*>(col->source);
    if (col->type == coltype::number) {
      double v = 0;
      if (c.read_double(&v) != 0) return st::short_read;
      // A shorter number keeps the leading bytes of its value, as it is read back.
      if (slot && col->width == 8) std::memcpy(slot, &v, sizeof v);
      else if (slot && col->width > 0 && col->width < 8) wzcftrc(v, slot, col->width);
    } else if (column_is_text(col)) {
      int32_t length = 0;
      if (c.read_i32(&length) != 0 || length < 0 || length > c.remaining()) return st::short_read;
      std::string text(size_t(length), '\0');
      if (c.read_bytes(text.data(), length) != 0) return st::short_read;
      if (slot && col->width > 0) {
        std::memset(slot, ' ', size_t(col->width));
        std::memcpy(slot, text.data(), std::min(text.size(), size_t(col->width)));
      }
    }
  }
  return 0;
}
