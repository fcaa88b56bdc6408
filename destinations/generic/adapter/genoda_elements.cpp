// GENDOC.ODA report elements: a text, line or image of a report model written
// as document events. The session's report client resolves styles, turns
// model strings into text and keeps the model's local reference frames; every
// element and every run is handled inside a frame of its own so that the
// model's references never outlive the step that took them. Styles the client
// hands out belong to us and are deleted on every path.
#include <cctype>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/adapter/genoda_internal.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/generic/adapter/genoda_model.h"
#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/stores/itemstore_db.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {

namespace ea = element_access;
using namespace genoda_model;

constexpr std::string_view kThisPage = "\x03{thispage}";
constexpr std::string_view kLastPage = "\x03{lastpage}";
constexpr size_t kImageTextBuffer = 256;  // the image's tag text and location, terminator included
constexpr int32_t kFirstElementItem = 2;  // items after the element and the proxy pass through

// The element items after the element and the proxy, as one list item.
AttributeItem passed_on(int32_t count, AttributeItem* items) {
  const int32_t n = count > kFirstElementItem ? count - kFirstElementItem : 0;
  return item_list(attr::continuation, n ? items + kFirstElementItem : nullptr, static_cast<uint16_t>(n));
}

ModelRef element_of(int32_t count, AttributeItem* items) { return count > 0 && items ? items[0].v.ptr : nullptr; }

// A paragraph or a line: the element's style around one document event (or a
// pair of them with the runs between).
Status write_framed(Object* self, int32_t selector, int32_t count, AttributeItem* items) {
  GenOdaData* d = genoda_data(self);
  Client c = client_of();
  if (!c.object || !d->document || count < 2) return count < 2 ? st::bad_item : 0;
  LocalFrame frame(c.object, false);
  if (failed(frame.status)) return frame.status;
  OwnedStyle style;
  if (Status s = resolve_style(c.object, self, element_of(count, items), &style); failed(s)) return s;
  const bool paragraph = selector == sel::gix_text;
  Status s = send(d->document, paragraph ? sel::paragraph_start : sel::line,
                  item_obj(attr::override_style, style.object), passed_on(count, items));
  if (failed(s) || !paragraph) return s;
  s = send(self, sel::gix_subelementlist, std::span(items, static_cast<size_t>(count)));
  if (failed(s)) return s;
  return send(d->document, sel::paragraph_end);
}

// ---- the runs of a text-like element ----

struct RunSettings {
  char horizontal = 0;  // 273
  char vertical = 0;    // 274
  char fill = 0;        // 2209
  int32_t side = 0;     // 2802
};

char letter_of(Items in, int16_t id) {
  AttributeItem* it = in.find(id);
  if (!it) return 0;
  if (it->type == ty::text) return it->text_view().empty() ? 0 : it->text_view()[0];
  return static_cast<char>(item_int(*it));
}

RunSettings settings_of(int32_t count, AttributeItem* items) {
  Items in(count > kFirstElementItem ? count - kFirstElementItem : 0, items + kFirstElementItem);
  RunSettings r;
  r.horizontal = letter_of(in, attr::horizontal_justify);
  r.vertical = letter_of(in, attr::vertical_justify);
  r.fill = static_cast<char>(std::toupper(static_cast<unsigned char>(letter_of(in, attr::fill))));
  r.side = in.i32(attr::side_space);
  return r;
}

int32_t runs_proxy(std::string_view kind) {
  switch (kind.empty() ? 0 : std::toupper(static_cast<unsigned char>(kind[0]))) {
    case 'T': return ea::kTextRunsProxy;
    case 'L': return ea::kLineRunsProxy;
    case 'S': return ea::kOtherRunsProxy;
    default: return 0;
  }
}

Status set_property(Object* style, int16_t id, std::string_view text) {
  return send(style, sel::set_property, item_text(id, text));
}

// The side space of the first run goes on the side where the destination
// keeps it, and only when the run's own alignment is that side.
Status apply_side_space(GenOdaData* d, Object* style, int32_t side) {
  const auto* g = static_cast<const PageGlobals*>(d->page_globals);
  const char placed = g ? g->title_space_horizontal : 0;
  AttributeItem ask = item_of(attr::text_align, ty::byte);
  if (failed(send(style, sel::export_style, ask))) return 0;
  const char own = ask.type == ty::text ? (ask.text_view().empty() ? 0 : ask.text_view()[0]) : static_cast<char>(ask.v.b);
  if (!placed || own != placed) return 0;
  const std::string px = std::to_string(side) + "px";
  Status s = 0;
  if (placed != 'R') s = set_property(style, attr::margin_left, px);
  if (!failed(s) && placed != 'L') s = set_property(style, attr::margin_right, px);
  return s;
}

std::vector<std::string_view> fields_of(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The part of a date-time value text a run shows: the fourth and fifth
// fields are the time, the others the date.
std::string shown_part(std::string_view text, bool date, bool time) {
  if (date && time) return std::string(text);
  std::string out;
  const std::vector<std::string_view> f = fields_of(text);
  for (size_t i = 0; i < f.size(); ++i) {
    const bool is_time = i == 3 || i == 4;
    if (is_time != time) continue;
    if (!out.empty()) out += ' ';
    out += f[i];
  }
  return out;
}

// The host format a clock text goes through: its handle, width and decimals
// (0 and -1: the format's own).
struct ClockFormat {
  int64_t handle = -1;
  int32_t width = 0;
  int32_t decimals = -1;
};

bool format_named(std::string_view name, ClockFormat* f) {
  return !failed(xfrname(nullptr, name.data(), size32(name.size()), kFormatLookup, nullptr, &f->handle));
}

// A run's own pattern names its format: a bare name ("DATE") or a name with
// its width and decimals ("DATE9.", "TIME5."), in either case. False when it
// names no host format.
bool pattern_format(std::string_view pattern, ClockFormat* f) {
  const size_t first = pattern.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  pattern = pattern.substr(first, pattern.find_last_not_of(' ') + 1 - first);
  char name[32];
  int32_t width = -1, decimals = -1;
  if (pattern.find('.') == std::string_view::npos) return format_named(pattern, f);
  if (failed(zspltfm(pattern.data(), size32(pattern.size()), name, &width, &decimals))) return false;
  if (!format_named(std::string_view(name, sizeof name), f)) return false;
  f->width = width > 0 ? width : 0;
  f->decimals = decimals;
  return true;
}

// The clock as the format's kind takes it: whole days for a date format, the
// seconds since midnight for a time format, the seconds otherwise.
double clock_value(const ClockFormat& f, double now) {
  const double days = std::floor(now / 86400.0);
  const HostFormat* h = host_format(f.handle);
  if (h && h->style == FormatStyle::date) return days;
  if (h && h->style == FormatStyle::time) return now - days * 86400.0;
  return now;
}

std::string clock_through(const ClockFormat& f, double now) {
  const double value = clock_value(f, now);
  char out[64];
  FormatRequest request;
  request.value = &value;
  request.width = f.width;
  request.decimals = f.decimals;
  request.out = out;
  request.out_length = static_cast<int32_t>(sizeof out);
  if (failed(xffmt(f.handle, &request))) return {};
  std::string_view text(out, static_cast<size_t>(request.written));
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The clock's date, time or both, when a date run brings no value of its own:
// through the host format the run's pattern names, else through DATETIME
// (the seconds), DATE (whole days) or TIME (the seconds since midnight). A
// pattern that names no format, or whose width the format refuses, leaves the
// choice to the run's flags. Empty when the format fails.
std::string clock_text(bool date, bool time, std::string_view pattern) {
  const double now = itemstore_now();
  ClockFormat f;
  if (pattern_format(pattern, &f)) {
    std::string text = clock_through(f, now);
    if (!text.empty()) return text;
  }
  f = ClockFormat{};
  if (!format_named(date && time ? "DATETIME" : date ? "DATE" : "TIME", &f)) return {};
  return clock_through(f, now);
}

class RunWriter {
 public:
  RunWriter(Object* self, const Client& c, int32_t count, AttributeItem* items)
      : self_(self), d_(genoda_data(self)), c_(c), count_(count), items_(items), r_(settings_of(count, items)) {}

  Status write_all() {
    LocalFrame outer(c_.object, true);
    if (failed(outer.status)) return outer.status;
    const Model& m = c_.model;
    element_ = element_of(count_, items_);
    const int32_t proxy = runs_proxy(m.text(ea::kVisual, ea::kKindName, element_));
    if (!proxy) return 0;
    ModelRef runs = m.as_array(m.ref(proxy, ea::kRunsEntry, element_));
    const int32_t n = m.length(runs);
    for (int32_t i = 0; i < n; ++i) {
      LocalFrame frame(c_.object, false);
      if (failed(frame.status)) return frame.status;
      if (Status s = write_run(m.element(runs, i), i == 0, n > 1); failed(s)) return s;
    }
    return 0;
  }

 private:
  Status write_run(ModelRef run, bool first, bool several) {
    const std::string kind = c_.model.text(ea::kRun, ea::kRunKind, run);
    OwnedStyle style;
    if (Status s = resolve_style(c_.object, self_, kind == "StringData" ? element_ : run, &style); failed(s)) return s;
    if (first && r_.side && style.object)
      if (Status s = apply_side_space(d_, style.object, r_.side); failed(s)) return s;
    if (kind == "ControlCharacter")
      return c_.model.truth(ea::kControlRun, ea::kBreaksLine, run) ? send(d_->document, sel::break_line) : 0;
    if (kind == "Span") return span(run);
    if (kind == "StringData") return string_run(run, style.object, several);
    if (kind == "PageNumber") return text_out(kThisPage, style.object, nullptr);
    if (kind == "PageCount") return text_out(kLastPage, style.object, nullptr);
    if (kind == "Date") return date_run(run, style.object);
    return 0;
  }

  Status span(ModelRef run) {
    std::vector<AttributeItem> in(items_, items_ + count_);
    in[0] = model_item(items_[0].id, run);
    return send(self_, sel::gix_subelementlist, std::span<AttributeItem>(in));
  }

  Status string_run(ModelRef run, Object* style, bool several) {
    AttributeItem in[2] = {model_item(0, c_.model.ref(ea::kStringRun, ea::kModelString, run)),
                           item_of(attr::converted_text, ty::text)};
    if (Status s = send(c_.object, sel::transcode, std::span<AttributeItem>(in)); failed(s)) return s;
    const std::string text(in[1].text_view());
    if (style && r_.fill != 'B') {
      Status s = 0;
      if (r_.fill != 'H' && r_.horizontal) s = set_property(style, attr::horizontal_justify, {&r_.horizontal, 1});
      if (!failed(s) && r_.fill != 'V' && r_.vertical) s = set_property(style, attr::vertical_justify, {&r_.vertical, 1});
      if (failed(s)) return s;
    }
    const AttributeItem blank = item_i32(attr::blank_mode, several ? 1 : 0);
    return text_out(text, style, &blank);
  }

  Status date_run(ModelRef run, Object* style) {
    const Model& m = c_.model;
    const bool date = m.truth(ea::kDateRun, ea::kShowsDate, run);
    const bool time = m.truth(ea::kDateRun, ea::kShowsTime, run);
    if (!date && !time) return 0;
    bool present = false;
    const std::string value = m.value_text(m.ref(ea::kDateRun, ea::kDateValue, run), &present);
    if (!present || value.empty()) {
      const std::string now = clock_text(date, time, m.text(ea::kDateRun, ea::kDatePattern, run));
      return now.empty() ? 0 : text_out(now, style, nullptr);
    }
    return text_out(shown_part(value, date, time), style, nullptr);
  }

  Status text_out(std::string_view text, Object* style, const AttributeItem* blank) {
    if (blank)
      return send(d_->document, sel::format_text, item_text(attr::into_set, text), *blank,
                  item_obj(attr::override_style, style));
    return send(d_->document, sel::format_text, item_text(attr::into_set, text), item_obj(attr::override_style, style));
  }

  Object* self_;
  GenOdaData* d_;
  const Client& c_;
  int32_t count_;
  AttributeItem* items_;
  RunSettings r_;
  ModelRef element_ = nullptr;
};

}  // namespace

YOL_METHOD(genoda_gix_text) {
  TraceGuard trace(self, context, selector);
  return write_framed(self, selector, count, items);
}

YOL_METHOD(genoda_gix_line) {
  TraceGuard trace(self, context, selector);
  return write_framed(self, selector, count, items);
}

YOL_METHOD(genoda_gix_subelementlist) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Client c = client_of();
  if (count < 2) return st::bad_item;
  if (!c.object || !d->document) return 0;
  return RunWriter(self, c, count, items).write_all();
}

// An image is written only when the model gives its tag text; the location
// follows it after the escape byte in one bounded text.
YOL_METHOD(genoda_gix_image) {
  TraceGuard trace(self, context, selector);
  GenOdaData* d = genoda_data(self);
  Client c = client_of();
  if (count < 2) return st::bad_item;
  if (!c.object || !d->document) return 0;
  LocalFrame frame(c.object, false);
  if (failed(frame.status)) return frame.status;
  const ModelRef element = element_of(count, items);
  const std::string location = c.model.text(ea::kImage, ea::kImageFirstText, element);
  c.model.call(ea::kImage, ea::kImagePrepare, element);
  bool present = false;
  const std::string tag = c.model.text(ea::kImage, ea::kImageSecondText, element, {}, &present);
  if (!present) return 0;
  OwnedStyle style;
  if (Status s = resolve_style(c.object, self, element, &style); failed(s)) return s;
  std::string joined = tag + '\x03' + location;
  if (joined.size() > kImageTextBuffer - 1) joined.resize(kImageTextBuffer - 1);
  return send(d->document, sel::format_paragraph, item_text(attr::into_set, ""), item_text(attr::preimage, joined),
              item_obj(attr::override_style, style.object), passed_on(count, items));
}
