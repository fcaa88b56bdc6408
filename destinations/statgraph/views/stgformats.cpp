// The user formats of a graph description: each format that a variable names
// and the host does not know is read from the format catalog through the main
// module's format class (yol/include/user_format_ranges.h) and written before
// the graph, so that a reader of the description has the format's ranges and
// labels beside the variable that names it:
//   <StatUserFormat name="SIZES" type="Numeric">
//     <StatFormatRange start="1" end="2" label="small" labeltype="Text"/>
//     <StatFormatRange other="true" label="?" labeltype="Text"/>
//   </StatUserFormat>
// A format is read whole before anything of it is written, so that one that
// cannot be read leaves nothing half-written behind.
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "yol/include/user_format_ranges.h"

namespace {
// YOL.FORMAT's attribute 103, the format's kind: 1 numeric, 2 character, 3 picture.
constexpr std::string_view kKinds[] = {"", "Numeric", "String", "Picture"};
constexpr std::string_view kLabelKinds[] = {"", "Number", "Text", "Picture", "Format"};

struct RangeTexts {
  std::string start, end, label;
  int32_t label_kind = 0;
  uint16_t flags = 0;
};

struct UserFormat {
  std::string name;
  int32_t kind = 0;
  std::vector<RangeTexts> ranges;
};

std::string counted(const char* text, int32_t length) {
  return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

RangeTexts texts_of(const FormatRange& r) {
  RangeTexts t;
  t.start = counted(r.start, r.start_length);
  t.end = counted(r.end, r.end_length);
  t.label = counted(r.label, r.label_length);
  t.label_kind = r.label_kind;
  t.flags = r.flags;
  return t;
}

Status read_ranges(Object* format, UserFormat* out) {
  AttributeItem range = item_of(kRangeItem, ty::v64);
  range.v.ptr = nullptr;
  Status s = 0;
  while ((s = send(format, sel::next, range)) == 0) out->ranges.push_back(texts_of(*static_cast<FormatRange*>(range.v.ptr)));
  return status_is(s, st::iter_end) ? 0 : s;
}

// The format of a name: fmt_st::host_format when it is no user format.
Status read_format(const std::string& name, UserFormat* out) {
  Object* format = nullptr;
  Status s = host_new_inst("yol", "format", &format, nullptr);
  if (failed(s)) return s;
  s = send(format, sel::load, item_text(attr::positional, name));
  AttributeItem kind = item_of(attr::value_type, ty::i32);
  if (s == 0) s = send(format, sel::get_attrs, kind);
  if (s == 0) s = read_ranges(format, out);
  out->name = name;
  out->kind = kind.v.i32;
  const Status deleted = host_delete(format);
  return s != 0 ? s : deleted;
}

// A text as the description holds it: through the graph document's map.
Status put(StgViewState* st, std::string_view key, std::string text) {
  Status s = stgview_clean(st, &text);
  return failed(s) ? s : stgview_attribute(st, key, text);
}

Status range_attributes(StgViewState* st, const RangeTexts& r) {
  Status s = 0;
  if (r.flags & rangeflag::other) {
    s = stgview_attribute(st, "other", "true");
  } else {
    s = put(st, "start", r.start);
    if (!failed(s)) s = put(st, "end", r.end.empty() ? r.start : r.end);
  }
  if (!failed(s) && (r.flags & rangeflag::start_excluded)) s = stgview_attribute(st, "startexclusive", "true");
  if (!failed(s) && (r.flags & rangeflag::end_excluded)) s = stgview_attribute(st, "endexclusive", "true");
  if (!failed(s)) s = put(st, "label", r.label);
  if (!failed(s) && r.label_kind > 0 && r.label_kind < static_cast<int32_t>(std::size(kLabelKinds)))
    s = stgview_attribute(st, "labeltype", kLabelKinds[r.label_kind]);
  return s;
}

Status write_format(StgViewState* st, const UserFormat& f) {
  Status s = put(st, "name", f.name);
  if (!failed(s) && f.kind > 0 && f.kind < static_cast<int32_t>(std::size(kKinds)))
    s = stgview_attribute(st, "type", kKinds[f.kind]);
  if (!failed(s)) s = stgview_attributed(st, "StatUserFormat", false);
  for (const RangeTexts& r : f.ranges) {
    if (!failed(s)) s = range_attributes(st, r);
    if (!failed(s)) s = stgview_attributed(st, "StatFormatRange", true);
  }
  return failed(s) ? s : stgview_finish(st, "StatUserFormat");
}
}  // namespace

Status stgview_user_formats(StgViewState* st) {
  Status s = 0;
  for (const std::string& name : st->user_formats) {
    UserFormat format;
    const Status read = read_format(name, &format);
    if (read == fmt_st::host_format) continue;
    if (status_is(read, st::out_of_memory)) s = read;
    else if (read != 0) host_log_warning("The user format " + name + " could not be read; the graph is drawn without it.");
    else s = write_format(st, format);
    if (failed(s)) break;
  }
  st->user_formats.clear();
  return s;
}
