// FORMAT.QUVREPORT: writes a user format, and first the formats its labels
// refer to, into a report-model document as mapping events.
#include "yol/formats/report_formats.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "host/formats/format_names.h"
#include "host/core/log.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/strings/format_specs.h"
#include "yol/formats/report_formats_internal.h"
#include "yol/core/setups.h"
#include "yol/formats/user_format.h"

namespace {
constexpr Status kTooFewItems = st::make(0x80008021u);

// Indexed by a range's label_kind: 3 is a picture label and 4 a label that names another format.
// Index 0 also serves for kinds outside the table.
const char* const kLabelTypes[] = {"", "numeric", "normal", "picture", "format"};
const char* const kDatetimes[] = {"", "Date", "Time", "Datetime"};

// The view borrows the caller's bytes; null text or a length of 0 or less gives an empty view.
std::string_view text_of(const char* text, int32_t length) {
  return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// The closure of a range by its excluded ends.
std::string_view closure_of(uint16_t flags) {
  // A range that excludes only its end, such as 1 up to but not including 5, answers CLOSEDOPEN.
  const bool s = flags & rangeflag::start_excluded, e = flags & rangeflag::end_excluded;
  if (s && e) return "openopen";
  if (s) return "OPENCLOSED";
  if (e) return "CLOSEDOPEN";
  return "CLOSEDCLOSED";
}

// Stores a pointer, not a copy, so the text must outlive the caller's use of the item. The length
// is kept in 16 bits.
void answer_text(AttributeItem* it, std::string_view text) {
  it->type = ty::text;
  it->p.text = text.data();
  it->v.counted.len = static_cast<uint16_t>(text.size());
}

// The event number goes first as a positional item, followed by the event's attributes. The items
// live only for the duration of the call.
Status event(Object* target, int32_t number, std::initializer_list<AttributeItem> more = {}) {
  std::vector<AttributeItem> items{item_i32(attr::positional, number)};
  items.insert(items.end(), more);
  return wobmth(target, nullptr, sel::event_out, size32(items.size()), items.data());
}

// Closes an event opened earlier under the same number.
Status finish_event(Object* target, int32_t number) { return event(target, number, {item_i32(attr::finish, 1)}); }

// The format name of a format label, blank-free; empty when it is none.
std::string label_format(const FormatRange& r, int32_t* width, int32_t* decimals) {
  char name[kFormatNameLength];
  // Splits the label into name, width and decimals. A label that cannot be split gives an empty
  // name, which callers take as "no reference" and not as an error.
  if (failed(yolsplf(host_current_context(), r.label, r.label_length, name, nullptr, nullptr, width, decimals)))
    return {};
  return std::string(name, static_cast<size_t>(wzstrip(name, kFormatNameLength)));
}

// ---- the formats that labels refer to ----
struct References {
  Object* names = nullptr;  // name in a label -> name written under
  Object* writer = nullptr;
  ~References() {
    host_delete(writer);
    host_delete(names);
  }
};

// Writes a referenced format first (unless the host itself defines it); the
// name to put in the labels.
Status write_referenced(Object* self, Object* target, References* refs, const std::string& name, std::string* written) {
  *written = name;
  // One writer is created at the first reference and reused for the rest. It is of this same
  // class, so its write method first writes the formats that its own labels refer to, and
  // references nest to further levels.
  if (!refs->writer) {
    AttributeItem placement = item_ptr(attr::pool, self->pool);
    Status s = host_new_inst("Format", "QuvReport", &refs->writer, &placement);
    if (failed(s)) return s;
  }
  AttributeItem load = item_text(attr::positional, name);
  Status s = send(refs->writer, sel::load, load);
  // A format of the host needs no mapping, so the label keeps the name set at the top.
  if (status_is(s, fmt_st::host_format)) return 0;
  if (failed(s)) return s;
  AttributeItem items[2] = {item_obj(attr::target, target), item_of(attr::written_name, ty::text)};
  s = send(refs->writer, sel::write, items);
  // The answered text points into the writer's own ReportData, and the writer is used again for
  // the next reference, so it is copied here.
  if (!failed(s)) *written = std::string(items[1].text_view());
  return s;
}

Status write_references(Object* self, Object* target, References* refs) {
  AttributeItem placement = item_ptr(attr::pool, self->pool);
  Status s = host_new_inst("collection", "associativeArray", &refs->names, &placement);
  AttributeItem range = item_of(kRangeItem, ty::v64);
  // Starts null and is handed back to each next call, which answers the range through it.
  range.v.ptr = nullptr;
  while (!failed(s) && (s = send(self, sel::next, range)) == 0) {
    const auto* r = static_cast<const FormatRange*>(range.v.ptr);
    if (r->label_kind != 4) continue;
    int32_t width = 0, decimals = 0;
    const std::string name = label_format(*r, &width, &decimals);
    std::string written;
    // The label names no format; s is still 0 here, so the loop goes on.
    if (name.empty()) continue;
    s = write_referenced(self, target, refs, name, &written);
    // Maps the name as it stands in the label to the name written, for relabel to look up in the
    // second pass.
    AttributeItem add[2] = {item_text(attr::positional, name), item_text(attr::positional, written)};
    if (!failed(s)) s = send(refs->names, sel::add, add);
  }
  // Leaving the loop at the end of the ranges is the normal case, so a status that is not a
  // failure becomes 0.
  return failed(s) ? s : 0;
}

// A format label with the referenced name replaced by its written name.
Status relabel(const References& refs, const FormatRange& r, std::string* label) {
  int32_t width = 0, decimals = 0;
  const std::string name = label_format(r, &width, &decimals);
  // The label is changed only at the very end, so the early returns leave it as the caller set it.
  if (name.empty()) return 0;
  AttributeItem get[2] = {item_text(attr::positional, name), item_of(attr::positional, ty::text)};
  Status s = send(refs.names, sel::get, get);
  // A name without an entry is not an error; the label stays as it is.
  if (status_is(s, st::assoc_absent)) return 0;
  if (failed(s)) return s;
  char buffer[kFormatTextSize];
  const std::string_view written = get[1].text_view().substr(0, kFormatNameLength);
  written.copy(buffer, written.size());
  // The position goes in as the length of the name already in the buffer and comes back as the
  // length of the whole label, with width and decimals added by yolcrtf.
  int32_t position = size32(written.size());
  s = yolcrtf(host_current_context(), -1, width, decimals, buffer, &position);
  if (failed(s)) return s;
  label->assign(buffer, static_cast<size_t>(position));
  return 0;
}

// ---- the events ----
Status head_events(Object* target, const ReportData* d, const LoadedFormat& f) {
  // The informat test comes first, so an informat is an Invalue whatever its kind.
  const char* type = f.informat ? "Invalue" : f.kind == 3 ? "Picture" : "Value";
  Status s = event(target, map_event::mapping,
                   {item_text(attr::name, std::string_view(d->written, static_cast<size_t>(d->written_length))),
                    item_text(attr::event_type, type)});
  // Any status other than 0, a note included, stops the chain of events.
  if (s == 0) s = event(target, map_event::map_head);
  if (s == 0)
    s = event(target, map_event::map_options,
              {item_i32(attr::default_length, f.default_length), item_double(attr::fuzz, f.fuzz),
               item_i32(attr::max, f.max_length), item_i32(attr::min, f.min_length),
               item_flag(attr::event_multilabel, f.multilabel), item_flag(attr::not_sorted, f.not_sorted),
               item_flag(attr::round, f.round), item_i32(attr::control_options, 1), item_i32(attr::empty, 1)});
  if (s == 0) s = finish_event(target, map_event::map_head);
  // The body and the mapping are left open here; write_events finishes them after the last range.
  if (s == 0) s = event(target, map_event::map_body);
  return s;
}

Status relation_event(Object* target, const FormatRange& r) {
  // Only picture labels carry the attributes below; other kinds open a bare relation.
  if (r.label_kind != 3) return event(target, map_event::map_relation);
  // A kind outside 0 to 3 falls back to 0, which gives an empty datatype and keeps the index
  // within kDatetimes.
  const int32_t datetime = r.datetime_kind >= 0 && r.datetime_kind <= 3 ? r.datetime_kind : 0;
  return event(target, map_event::map_relation,
               {item_text(attr::datatype, kDatetimes[datetime]), item_text(attr::fill, std::string_view(&r.fill, 1)),
                item_text(attr::language, text_of(r.language, std::min(r.language_length, kRangeLanguageSize))),
                item_double(attr::multiplier, r.multiplier), item_flag(attr::no_edit, r.no_edit != 0),
                item_text(attr::prefix, text_of(r.prefix, std::min(r.prefix_length, 2)))});
}

Status range_events(Object* self, Object* target, const References& refs, FormatRange* r) {
  Status s = relation_event(target, *r);
  // Item 0 passes the range in; items 1, 2 and 3 come back as closure, start and end. The start
  // and end texts borrow the range's bytes, so they are used before the next range is fetched.
  AttributeItem interval[4] = {item_ptr(attr::positional, r), item_of(attr::positional, ty::text), item_of(attr::positional, ty::text), item_of(attr::positional, ty::text)};
  if (s == 0) s = send(self, sel::compute_interval, interval);
  if (s == 0)
    s = event(target, map_event::map_interval,
              {item_text(attr::closure, interval[1].text_view()), item_i32(attr::control, 0),
               item_text(attr::start, interval[2].text_view()), item_text(attr::end, interval[3].text_view()),
               item_i32(attr::empty, 1)});
  std::string label(text_of(r->label, std::min(r->label_length, kRangeLabelSize)));
  // Works on the local copy, so the loaded range keeps its original label.
  if (s == 0 && r->label_kind == 4) s = relabel(refs, *r, &label);
  const int32_t kind = r->label_kind >= 0 && r->label_kind <= 4 ? r->label_kind : 0;
  if (s == 0)
    s = event(target, map_event::map_display_value,
              {item_text(attr::event_type, kLabelTypes[kind]), item_i32(attr::control, 0), item_text(attr::value, label),
               item_i32(attr::empty, 1)});
  // Closes the relation opened by relation_event, once its interval and display value are inside
  // it.
  if (s == 0) s = finish_event(target, map_event::map_relation);
  return s;
}

Status write_events(Object* self, Object* target, const ReportData* d) {
  References refs;
  // Must come before head_events: the referenced formats write complete mappings of their own to
  // the same target, which would otherwise land inside this one.
  Status s = write_references(self, target, &refs);
  if (failed(s)) return s;
  // write_references has run through the ranges to their end, so the iteration is rewound for the
  // second pass.
  s = send(self, sel::reset);
  LoadedFormat f;
  if (!failed(s)) s = read_loaded_format(self, &f);
  if (!failed(s)) s = head_events(target, d, f);
  AttributeItem range = item_of(kRangeItem, ty::v64);
  range.v.ptr = nullptr;
  // s holds the status of next when that ends the loop, and otherwise that of the failing range.
  while (s == 0 && (s = send(self, sel::next, range)) == 0)
    s = range_events(self, target, refs, static_cast<FormatRange*>(range.v.ptr));
  // Reaching the end of the ranges is the only way on to the finishing events. A failure in the
  // head or in a range is answered here, with the mapping left unfinished.
  if (!status_is(s, st::iter_end)) return s;
  // Finished in reverse order of opening: the body first, then the mapping around it.
  s = finish_event(target, map_event::map_body);
  return s == 0 ? finish_event(target, map_event::mapping) : s;
}

// ---- methods ----
struct WriteItems {
  Object* target = nullptr;
  const AttributeItem* format = nullptr;
  // Points at the caller's own items, inside continued lists too, so that each one requested can
  // be answered in place.
  std::vector<AttributeItem*> outs;
};

// Gathers the items of a write request through its continued lists. If target or format is given
// more than once, the last one met wins.
void collect(int32_t count, AttributeItem* items, WriteItems* w, int32_t depth = 0) {
  for (AttributeItem& it : Items(count, items)) {
    // The depth limit ends lists that continue into each other. At depth 16 a further list is
    // passed over without an error.
    if (it.id == kContinueList && depth < 16)
      collect(it.v.counted.len, it.p.items, w, depth + 1);
    else if (it.id == attr::target)
      w->target = it.v.obj;
    else if (it.id == attr::format)
      w->format = &it;
    else if (it.id == attr::written_name)
      w->outs.push_back(&it);
  }
}

// The format's name: from the item (text, or a reference the host names), or
// the loaded format's.
Status format_name(Object* self, const AttributeItem* format, std::string* name) {
  if (format && format->type == ty::text) {
    *name = std::string(format->text_view().substr(0, kFormatNameLength));
  } else if (format && format->type == ty::i64) {
    // The item holds a numeric reference, for which the host gives the name; null means that the
    // reference is unknown.
    const char* shown = xfrshow(host_current_context(), format->v.i64);
    if (!shown) {
      wrmksub({std::to_string(format->v.i64)});
      return fmt_st::bad_reference;
    }
    // The shown name is blank-padded to kFormatNameLength, so the trailing blanks are cut off.
    name->assign(shown, static_cast<size_t>(wzstrip(shown, kFormatNameLength)));
  } else {
    // No usable format item was given, so the name comes from the format already loaded in this
    // object.
    LoadedFormat f;
    Status s = read_loaded_format(self, &f);
    if (failed(s)) return s;
    *name = f.name;
  }
  // An empty name is refused whichever source it came from.
  return name->empty() ? fmt_st::none_loaded : 0;
}

Status report_write(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  WriteItems w;
  collect(count, items, &w);
  // The target may also come as a plain first item without the target attribute, as long as it is
  // an object.
  if (!w.target && count > 0 && items[0].type == ty::object) w.target = items[0].v.obj;
  if (!w.target) return kTooFewItems;
  std::string name;
  Status s = format_name(self, w.format, &name);
  if (failed(s)) return s;
  ReportData* d = report_data(self, context);
  AttributeItem dup[3] = {item_obj(attr::positional, w.target), item_text(attr::positional, name), item_of(attr::positional, ty::text)};
  // Asks whether the target already has this format. It has to run before the written names are
  // answered, because those are taken from d->written.
  s = send(self, sel::is_duplicate, dup);
  for (AttributeItem* out : w.outs)
    answer_text(out, std::string_view(d->written, static_cast<size_t>(d->written_length)));
  // Only "absent" leads on to writing. A format found in the target returns here with its written
  // name already answered, so a format that several labels refer to is not written again.
  if (!status_is(s, st::assoc_absent)) return s;
  // Without a format item the loaded format is the one to write, and loading is skipped.
  if (w.format) {
    AttributeItem load = item_text(attr::positional, name);
    s = send(self, sel::load, load);
    if (failed(s)) return s;
  }
  return write_events(self, w.target, d);
}

Status report_compute_interval(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The caller supplies four items: the range pointer, then room for closure, start and end in
  // that order.
  if (count < 4 || !items[0].v.ptr) return kTooFewItems;
  const auto* r = static_cast<const FormatRange*>(items[0].v.ptr);
  const std::string_view start = text_of(r->start, r->start_length);
  // A range counts as a single value when it is the "other" range, has no end text, or has an end
  // that points at the very same bytes as its start. For the value 5 alone, start is "5" while
  // closure and end are empty.
  const bool single = (r->flags & rangeflag::other) || r->end_length <= 0 || !r->end || r->end == r->start;
  answer_text(&items[2], start);
  answer_text(&items[1], single ? std::string_view() : closure_of(r->flags));
  answer_text(&items[3], single ? std::string_view() : text_of(r->end, r->end_length));
  return 0;
}

const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolfmtbi(ClassRequest* request) {
  // Used twice below: first to describe the class, then to bind the same methods to the request.
  static constexpr Method kMethods[] = {
      {sel::write, report_write, Bind::instance},
      {sel::is_duplicate, report_is_duplicate, Bind::instance},
      {sel::compute_interval, report_compute_interval, Bind::instance},
  };
  // sizeof(ReportData) gives the class its own data for each object, which report_write reaches
  // through report_data.
  Status s = describe_format_subclass(request,
      {"FORMAT", "QUVREPORT", "YOL.FORMAT", kModules, {}, sizeof(ReportData), 0}, kMethods);
  if (failed(s)) return s;
  bind_methods(request, kMethods);
  return 0;
}
