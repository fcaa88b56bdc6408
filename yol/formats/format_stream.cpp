// FORMAT.STREAM: saves a loaded user format as an item-store member and
// restores stored formats through a format control data set (see
// yol/formats/format_stream.h for the member's layout).
#include "yol/formats/format_stream.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/stores/itemstore.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/formats/format_control.h"
#include "yol/formats/format_stream_values.h"
#include "yol/core/setups.h"
#include "yol/include/string_tables.h"
#include "yol/formats/user_format.h"

namespace {
constexpr Status kTooFewItems = st::make(0x80008021u);
constexpr int32_t kNameTranslation = 2;

// The buffer belongs to the CntlinState of the parent level and is freed by close_cntlin; this is
// a second pointer to it and must be cleared when the data set is closed.
struct StreamData {
  CntlinRecord* open_record;  // its record buffer; null while none is open
};

StreamData* own(Object* self, ClassRecord* context) {
  return static_cast<StreamData*>(format_level_data(self, context));
}

// The member an item list names: store, name and number.
struct MemberItems {
  IsHandle store = 0;
  std::string_view name;
  int32_t number = 0;
};

// Finds the items by id in any order, for write and read, while positional serves the two restore
// methods. The name is a view of the caller's text and lives no longer than that.
void collect(int32_t count, const AttributeItem* items, MemberItems* m, int32_t depth = 0) {
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == kContinueList && depth < 16)
      collect(it.v.counted.len, it.p.items, m, depth + 1);
    else if (it.id == attr::store)
      m->store = stream_of(it);
    else if (it.id == attr::name && it.type == ty::text)
      m->name = it.text_view();
    else if (it.id == attr::number)
      m->number = it.v.i32;
  }
}

Status positional(int32_t count, const AttributeItem* items, MemberItems* m) {
  if (count < 3 || items[1].type != ty::text) return kTooFewItems;
  m->store = stream_of(items[0]);
  m->name = items[1].text_view();
  m->number = items[2].v.i32;
  return 0;
}

int32_t length_of(std::string_view text) { return size32(text.size()); }

// ---- saving ----
// The rows of the loaded format, as export_map writes them; the first holds
// the format-level values.
Status collect_rows(Object* self, std::vector<CntlinRecord>* rows) {
  AttributeItem range = item_of(kRangeItem, ty::v64);
  range.v.ptr = nullptr;
  CntlinRecord record{};  // later rows keep the format-level values of the first
  // Two ranges take three rounds: two that add a row and a third that meets the end and returns.
  // Without ranges the first round already meets the end, adds one row with a null range and
  // returns, so success always means at least one row.
  for (int32_t first = 1;; first = 0) {
    Status s = send(self, sel::next, range);
    if (failed(s)) return s;
    const bool end = status_is(s, st::iter_end);
    if (end && !first) return 0;
    // A format without ranges ends at once: export_map writes its one row.
    AttributeItem map[3] = {item_of(attr::positional, ty::v64), item_of(attr::positional, ty::v64), item_i32(attr::positional, first)};
    map[0].v.ptr = end ? nullptr : range.v.ptr;
    map[1].v.ptr = &record;
    s = send(self, sel::export_map, map);
    if (failed(s)) return s;
    rows->push_back(record);
    if (end) return 0;
  }
}

// The lengths are stored as short integers, so 40000 is saved as 32767. Clamping before the cast
// also matters because converting a double outside the int32 range is undefined.
int32_t length_value(double v) { return static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)); }

Status put_rows(IsHandle member, const std::vector<CntlinRecord>& rows) {
  // Needs at least one row, which collect_rows guarantees on success. The format's own values are
  // written once from this row and not repeated for the others.
  const CntlinRecord& h = rows.front();
  Status s = xyswrit(member, "lssssdc", int64_t{kStoredFormatVersion}, length_value(h.min), length_value(h.max),
                     length_value(h.deflt), length_value(h.length), h.fuzz, static_cast<int>(h.type));
  if (s == 0) s = xyswrit(member, "i", static_cast<int>(rows.size()));
  for (const CntlinRecord& r : rows) {
    if (s != 0) break;
    // Each "*c" takes a length and a pointer, a plain "c" one character passed as int, and "d" a
    // double. The arguments must follow the pattern exactly, and a change here changes the layout
    // of the stored member.
    s = xyswrit(member, "*c*c*cd*ccccc*ccc*c*c", 16, r.start, 16, r.end, 40, r.label, r.mult, 2, r.prefix,
                static_cast<int>(r.fill[0]), r.noedit != 0 ? 1 : 0, static_cast<int>(r.sexcl),
                static_cast<int>(r.eexcl), 11, r.hlo, static_cast<int>(r.decsep), static_cast<int>(r.dig3sep), 8,
                r.datatype, 8, r.language);
  }
  return s;
}

// ---- restoring ----
Status ensure_open(Object* self, StreamData* d) {
  // All formats restored in a row share one data set, which finish_restoring later closes and
  // submits. The two empty names make open_cntlin choose WORK and a new member name.
  if (d->open_record) return 0;
  AttributeItem items[3] = {item_text(attr::positional, ""), item_text(attr::positional, ""), item_of(attr::positional, ty::v64)};
  Status s = send(self, sel::open_cntlin, items);
  if (failed(s)) return s;
  d->open_record = static_cast<CntlinRecord*>(items[2].v.ptr);
  return 0;
}

// FMTNAME of a restored format: one rule whatever way the member is read.
void put_format_name(std::string_view member, CntlinRecord* r) {
  // FMTNAME comes from the name of the member, so a format stored under another name is restored
  // under that one. The text is copied because the translation below changes it in place.
  std::string name(format_name_without_prefixes(member).substr(0, sizeof r->fmtname));
  wztxxlt(kNameTranslation, name.data(), name.data(), length_of(name));
  vzmp(name.data(), length_of(name), r->fmtname, sizeof r->fmtname);
}

Status replay(Object* self, StreamData* d, StoredValues& values) {
  return replay_stored_format(values, d->open_record,
                              [&] { return send(self, sel::write_cntlin); });
}

using Reading = Status (*)(Object*, StreamData*, const MemberItems&, IsHandle*);

Status read_by_records(Object* self, StreamData* d, const MemberItems& m, IsHandle* member) {
  // xysopen takes the number by pointer, so it gets a copy and the caller's items stay as they
  // are.
  int32_t number = m.number;
  Status s =
      xysopen(m.store, member, m.name.data(), length_of(m.name), &number, is_kind::member, is_access::read, nullptr);
  if (failed(s)) return s;
  MemberValues values(*member);
  return replay(self, d, values);
}

Status read_whole(Object* self, StreamData* d, const MemberItems& m, IsHandle* member) {
  int32_t number = m.number;
  // With whole access xysopen hands the member over as one buffer with its length. The values are
  // read straight from it, so the member stays open until restore_with closes it after the replay.
  OpenRecord record{};
  Status s = xysopen(m.store, member, m.name.data(), length_of(m.name), &number, is_kind::member,
                     is_access::read | is_access::whole, &record);
  if (failed(s)) return s;
  CursorValues values(record.buffer, record.length);
  return replay(self, d, values);
}

Status restore_with(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, Reading reading) {
  StreamData* d = own(self, context);
  MemberItems m;
  Status s = positional(count, items, &m);
  if (s == 0) s = ensure_open(self, d);
  if (failed(s)) return s;
  // Set before the reading starts, because the rows are written from this same buffer while it
  // runs.
  put_format_name(m.name, d->open_record);
  IsHandle member = 0;
  s = reading(self, d, m, &member);
  // A handle still at 0 means that the open failed, and there is nothing to close.
  if (!member) return s;
  const Status closed = xysclos(member, 0);
  return failed(closed) ? closed : s;
}

// Closes the control data set of the formats read and has the host rebuild
// them. A data set whose rows could not all be written is not submitted.
Status finish_restoring(Object* self, StreamData* d) {
  CntlinState* cntlin = user_format_cntlin(self);
  // A name may still be held although no buffer is, as when an earlier submit could not be handed
  // over; then the close finds nothing open and the submit is tried again.
  if (!d->open_record && !cntlin->named) return 0;
  // Cleared before the close frees the buffer, so that the next restore opens a new data set even
  // when the close fails.
  d->open_record = nullptr;
  Status s = send(self, sel::close_cntlin);
  if (status_is(s, cntlin_st::write_failed)) {
    // The incomplete data set is deleted and its name dropped here, since submit_cntlin, which
    // otherwise deletes it, is not reached.
    xddel2(&cntlin->name);
    cntlin->named = 0;
  }
  if (failed(s)) return s;
  return send(self, sel::submit_cntlin);
}

// ---- methods ----
Status stream_load(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Formats restored so far exist only as rows until the host has rebuilt them, and the format to
  // load may be one of them.
  Status s = finish_restoring(self, own(self, context));
  if (failed(s)) return s;
  return wobmth(self, context->parent, sel::load, count, items);
}

Status stream_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  MemberItems m;
  collect(count, items, &m);
  if (!m.store || m.name.empty()) return kTooFewItems;
  // All rows are made before the member is opened, so that a failure leaves
  // any earlier version of the member as it was.
  std::vector<CntlinRecord> rows;
  Status s = collect_rows(self, &rows);
  if (failed(s)) return s;
  IsHandle member = 0;
  int32_t number = m.number;
  s = xysopen(m.store, &member, m.name.data(), length_of(m.name), &number, is_kind::member, is_access::write_new,
              nullptr);
  if (failed(s)) return s;
  s = put_rows(member, rows);
  const Status closed = xysclos(member, 0);
  // The member is closed even after a failed write, and the write's error is the one returned.
  return failed(s) ? s : closed;
}

Status stream_read(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  MemberItems m;
  collect(count, items, &m);
  StoreInfo info{};
  // Asked before the data set is opened, so a missing member or one of the wrong kind leaves
  // nothing behind. The size also decides the way of reading below.
  Status s = xysinfo(m.store, &info, m.name.data(), length_of(m.name), m.number, 0);
  if (failed(s)) return s;
  if (info.kind != is_kind::member) return is_st::wrong_kind;
  s = ensure_open(self, own(self, context));
  if (failed(s)) return s;
  // In the order that positional expects: store, name, number. The fourth item is not read by the
  // restore methods here.
  AttributeItem pass[4] = {item_stream(attr::positional, m.store), item_text(attr::positional, m.name), item_i32(attr::positional, m.number),
                           item_of(attr::positional, ty::pointer)};
  // A member above the limit is read record by record; one of exactly the limit or less is read
  // whole into memory.
  const int32_t how = info.size > kWholeMemberLimit ? sel::restore : sel::mini_restore;
  return send(self, how, pass);
}

Status stream_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return restore_with(self, context, count, items, read_by_records);
}

Status stream_mini_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                           Callable*) {
  return restore_with(self, context, count, items, read_whole);
}

Status stream_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const Status finished = finish_restoring(self, own(self, context));
  // Called even when finishing failed, so the object is deleted in any case. It must come second,
  // because finishing still sends methods to the object and uses its data.
  const Status parent = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(finished) ? finished : parent;
}

const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolfmtst(ClassRequest* request) {
  // load and delete_ first finish any pending restore and then pass on to the parent's method of
  // the same name; the others do their work at this level.
  static constexpr Method kMethods[] = {
      {sel::load, stream_load, Bind::instance},
      {sel::write, stream_write, Bind::instance},
      {sel::read, stream_read, Bind::instance},
      {sel::restore, stream_restore, Bind::instance},
      {sel::mini_restore, stream_mini_restore, Bind::instance},
      {sel::delete_, stream_delete, Bind::instance},
  };
  // The size given is that of this level's data alone; describe_format_subclass adds the parent's
  // part.
  Status s = describe_format_subclass(request,
      {"FORMAT", "STREAM", "YOL.FORMAT", kModules, {}, sizeof(StreamData), 0}, kMethods);
  if (failed(s)) return s;
  bind_methods(request, kMethods);
  return 0;
}
