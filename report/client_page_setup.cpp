// configDest: the report's page set-up becomes host options (saved first, so
// they can be put back), the four page margins documents read from the
// client, and the table flags table adapters receive.
#include <cstdio>
#include <string>

#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "report/bi_client.h"
#include "report/client_options.h"
#include "report/client_page_setup.h"
#include "yol/include/yol_services.h"

namespace {
// Report-model operations (class proxy, entry).
constexpr int32_t kModelObject = 5, kOwningModel = 3;
constexpr int32_t kReportModel = 7, kReport = 36;
constexpr int32_t kReportProxy = 9, kReportSetup = 18, kSections = 48;
constexpr int32_t kSection = 55, kSectionSetup = 27;
constexpr int32_t kSetup = 53, kOrientation = 38, kFirstPage = 13, kPaperName = 44, kPaperWidth = 31,
                  kPaperHeight = 14, kHeaderElements = 70, kTableBreak = 15, kLeft = 35, kRight = 24, kTop = 63,
                  kBottom = 73;
constexpr int32_t kView = 33, kSubElements = 16;
constexpr int32_t kVisual = 99, kKind = 22;
constexpr int32_t kText = 106, kRuns = 16;
constexpr int32_t kRun = 61, kRunKind = 51;

// One of these goes to each table adapter as its datapanel item. The page value is taken when the
// set-up's table break is the word page, in any letter case.
constexpr int32_t kTableFlagsPage = 24, kTableFlagsOther = 40;
// The answer for a length that does not parse. read_margins passes it up, which ends the page
// set-up, while set_paper_size drops it and leaves the paper alone.
constexpr Status kBadLength = st::bad_item;
// Units of a parsed length, by number, as the option's text writes them.
constexpr const char* kUnitNames[] = {"", "pt", "in", "cm", "px", "%", "mm", "spx", "ex", "em", "pc", "wt"};

// What the page header was found to contain. configure turns the DATE option off when there is no
// date run, and NUMBER when there is neither a page-number run nor a first page number.
struct Runs {
  bool page_number = false;
  bool date = false;
};

// Parses a model value as a length.
Status parse_length(ClientData* d, const Model& m, ModelRef value, StyleAttribute* out) {
  std::string text = m.value_text(value);
  *out = StyleAttribute{};
  out->id = attr::format_width;
  // make_manager sets the adapter's string manager and clean_up clears it again, so outside a
  // render the one from yolgsm serves.
  Object* strings = d->adapter.string_manager ? d->adapter.string_manager : yolv::yolgsm();
  return yolv::yolpart(strings, out, text.data(), size32(text.size())) == 0 ? 0 : kBadLength;
}

// A margin the set-up lacks is skipped and stays as client_clear_margins left it. The first one
// that fails to parse ends the loop with the earlier ones already stored: a bad top margin still
// leaves the bottom one set.
Status read_margins(ClientData* d, const Model& m, ModelRef setup) {
  struct Which {
    int32_t entry;
    int32_t index;  // left, right, top, bottom
  } order[] = {{kBottom, 3}, {kTop, 2}, {kLeft, 0}, {kRight, 1}};
  for (const Which& w : order) {
    ModelRef value = m.ref(kSetup, w.entry, setup);
    if (!value) continue;
    int32_t depth = 0;
    Status s = client_push_frame(d, 0, &depth);
    if (failed(s)) return s;
    StyleAttribute length{};
    s = parse_length(d, m, value, &length);
    // Popped before the status is looked at, so a failed parse also leaves the frame depth as it
    // was.
    client_pop_to(d, depth);
    if (failed(s)) return s;
    d->margins[w.index].length = length;
    d->margins[w.index].set = 1;
  }
  return 0;
}

// Both sides are raised to upper case, so page, Page and PAGE are equal.
bool is(const std::string& text, std::string_view word) { return upper_case(text) == upper_case(word); }

// The first page-number run and date run among the text sub-elements of the
// first page-header element.
Status find_runs(ClientData* d, const Model& m, ModelRef element, Runs* runs) {
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  ModelRef subs = m.as_array(m.ref(kView, kSubElements, element));
  // Both loops end as soon as both runs are known. The flags only go from false to true here, so
  // further elements could not change the result.
  for (int32_t i = 0, n = m.length(subs); i < n && !(runs->page_number && runs->date); ++i) {
    int32_t inner = 0;
    // The break leads to the outer pop below, so the frame pushed at the start is released on this
    // path too.
    if (failed(s = client_push_frame(d, 0, &inner))) break;
    ModelRef sub = m.element(subs, i);
    if (is(m.text(kVisual, kKind, sub), "Text")) {
      ModelRef list = m.as_array(m.ref(kText, kRuns, sub));
      for (int32_t j = 0, k = m.length(list); j < k && !(runs->page_number && runs->date); ++j) {
        const std::string kind = m.text(kRun, kRunKind, m.element(list, j));
        if (is(kind, "Date")) runs->date = true;
        else if (is(kind, "PageNumber")) runs->page_number = true;
      }
    }
    client_pop_to(d, inner);
  }
  client_pop_to(d, depth);
  return s;
}

// The number with its unit's name: 8.5 with unit 2 gives 8.5in. Unit 0, or a number outside the
// table, gives the bare value.
std::string length_text(const StyleAttribute& a) {
  char buffer[64];
  const int32_t unit = a.value.dimension.unit;
  const char* name = unit >= 0 && unit < static_cast<int32_t>(std::size(kUnitNames)) ? kUnitNames[unit] : "";
  std::snprintf(buffer, sizeof buffer, "%.15g%s", a.value.dimension.value, name);
  return buffer;
}

// PAPERSIZE from the paper's parsed width and height, never the model's own
// texts: the option's value is written by us and holds two lengths.
Status set_paper_size(ClientData* d, const Model& m, ModelRef width, ModelRef height) {
  StyleAttribute w{}, h{};
  // A width or height that does not parse, or is zero, leaves PAPERSIZE as it is and does not fail
  // the page set-up.
  if (failed(parse_length(d, m, width, &w)) || failed(parse_length(d, m, height, &h))) return 0;
  if (w.value.dimension.value == 0 || h.value.dimension.value == 0) return 0;
  // A width of 8.5in and a height of 11in give ('8.5in' '11in').
  return client_set_text_option(d, "PAPERSIZE", "('" + length_text(w) + "' '" + length_text(h) + "')");
}

// The options of an earlier set-up are put back first; otherwise the values saved below would be
// that set-up's and not the ones in force before it. The margins and header runs are read before
// any option is set, so a failure there leaves the options put back and unchanged.
Status use_setup_steps(ClientData* d, const Model& m, ModelRef setup, Runs* runs, int32_t* first_page) {
  Status s = client_restore_options(d);
  if (failed(s)) return s;
  bool has_orientation = false, has_paper = false, has_break = false;
  const std::string orientation = m.text(kSetup, kOrientation, setup, {}, &has_orientation);
  *first_page = m.i32(kSetup, kFirstPage, setup);
  const std::string paper = m.text(kSetup, kPaperName, setup, {}, &has_paper);
  ModelRef width = m.ref(kSetup, kPaperWidth, setup);
  ModelRef height = m.ref(kSetup, kPaperHeight, setup);
  ModelRef headers = m.as_array(m.ref(kSetup, kHeaderElements, setup));
  const std::string table_break = m.text(kSetup, kTableBreak, setup, {}, &has_break);
  if (failed(s = read_margins(d, m, setup))) return s;
  if (m.length(headers) > 0 && failed(s = find_runs(d, m, m.element(headers, 0), runs))) return s;
  // A missing table break is treated like a value other than page.
  d->table_flags = has_break && is(table_break, "page") ? kTableFlagsPage : kTableFlagsOther;
  if (has_orientation && failed(s = client_set_text_option(d, "ORIENTATION", orientation))) return s;
  // A first page of 0 leaves PAGENO alone, and configure then does not count it as a reason to
  // keep page numbers on.
  if (*first_page != 0 && failed(s = client_set_text_option(d, "PAGENO", std::to_string(*first_page)))) return s;
  // A paper name wins over the measures. Width and height are used only without a name, and only
  // when both are present.
  if (has_paper) return client_set_text_option(d, "PAPERSIZE", paper);
  if (width && height) return set_paper_size(d, m, width, height);
  return 0;
}

// Wraps the steps in one frame, so that their many early returns share a single pop.
Status use_setup(ClientData* d, const Model& m, ModelRef setup, Runs* runs, int32_t* first_page) {
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  s = use_setup_steps(d, m, setup, runs, first_page);
  client_pop_to(d, depth);
  return s;
}

// The report is reached through the object's owning model. When there is none, margins, flags and
// options all stay untouched.
Status configure(ClientData* d, const Model& m, ModelRef object) {
  ModelRef report = m.ref(kReportModel, kReport, m.ref(kModelObject, kOwningModel, object));
  if (!report) return 0;
  client_clear_margins(d);
  ModelRef setup = m.ref(kReportProxy, kReportSetup, report);
  // A report without a set-up of its own takes its first section's. With no sections either, the
  // routine ends here, with the margins cleared but NUMBER and DATE not touched.
  if (!setup) {
    ModelRef sections = m.as_array(m.ref(kReportProxy, kSections, report));
    if (m.length(sections) == 0) return 0;
    setup = m.ref(kSection, kSectionSetup, m.element(sections, 0));
  }
  Runs runs;
  int32_t first_page = 0;
  if (setup) {
    Status s = use_setup(d, m, setup, &runs, &first_page);
    if (failed(s)) return s;
  }
  // Page numbers stay on for a header run or for a first page number: a first page of 5 without a
  // run keeps NUMBER. When no set-up was found, both values are still at their defaults, so NUMBER
  // and DATE are both turned off.
  if (!runs.page_number && first_page == 0) {
    Status s = client_set_number_option(d, "NUMBER", 0);
    if (failed(s)) return s;
  }
  return runs.date ? 0 : client_set_number_option(d, "DATE", 0);
}
}  // namespace

void client_clear_margins(ClientData* d) {
  for (Margin& m : d->margins) m = Margin{};
}

// Items: {0, 7} a model object of the report, {0, 7} the proxy table.
Status client_config_dest(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                          Callable*) {
  ClientData* d = client_data(self, context);
  Items in(count, items);
  if (in.size() >= 2) d->adapter.proxy_table = static_cast<void* const*>(in[1].v.ptr);
  ModelRef object = in.size() >= 1 ? in[0].v.ptr : nullptr;
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  // A null object is no failure: nothing is configured and 0 is answered.
  if (object) s = configure(d, client_model(d), object);
  client_pop_to(d, depth);
  return s;
}
