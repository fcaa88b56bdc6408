// The class levels of a report table as the host computes them:
// "Stat"."Summary" reading a copy of a stored table in WORK,
// "Report"."ClassInfo" answering for its levels, and both through the
// failure loop.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "standins/report_classes.h"
#include "host/services/report_records.h"
#include "host/services/report_service.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::FailureCase;
using testing_support::TempLibraries;

// Computes class levels from a small stored table and checks what views and the report service get
// from them. Each LevelsEnv writes the table; summarize reopens it, has "Stat"."Summary" order the
// values, and lets ask collect the replies of "Report"."ClassInfo" into an Answers, which both the
// failure loop and a plain test compare. Inside summarize the order matters: levels are declared
// and the variable selection is applied to the data set before the source is started and the
// summary computed. Further tests cover a template's own class information, refused input, and the
// row and column that rptxyz works out from a table's headers.
const double kMissing = std::bit_cast<double>(uint64_t{0xFFFFFE0000000000});

// Stand-ins for the column names' string handles: the host never reads them.
char region_name, year_name;

// A stored table of two class variables: Region (8 characters) and Year.
Status write_table() {
  MemberDescriptor member{};
  DsHandle ds = 0, transfer = 0;
  Status s = host_member_descriptor("WORK", "levels", "DATA", &member);
  if (!failed(s)) s = xoopen(&ds, &member, ds_open::output);
  if (!failed(s)) s = xvputi(ds, 2, 0, &transfer);
  // These two buffers are registered once through xvputd, and each row is then written by changing
  // them in place. They have to stay alive and keep their addresses until the last xyvput.
  char region[8];
  double year = 0;
  const char* names[] = {"Region", "Year"};
  for (int i = 0; i < 2 && !failed(s); ++i) {
    VariableDescriptor d{};
    xvnamei(&d);
    d.type = i == 0 ? ds_type::character : ds_type::numeric;
    d.length = 8;
    d.name = names[i];
    d.name_length = static_cast<int16_t>(std::strlen(names[i]));
    s = i == 0 ? xvputd(transfer, &d, 0, region, 8) : xvputd(transfer, &d, 0, &year, 8);
  }
  // Ends the description of the variables; it comes after both xvputd calls and before the first
  // row.
  if (!failed(s)) s = xvpute(transfer);
  // The rows are out of order and repeat values, so the order and counts checked later must come
  // from the summary: two regions, and three years with 2024 twice and one missing.
  const struct {
    const char* region;
    double year;
  } rows[] = {{"South", 2025}, {"North", 2024}, {"South", 2024}, {"North", kMissing}};
  for (const auto& row : rows) {
    // A character value fills its whole length with trailing blanks and has no terminator: "South"
    // is stored as five letters and three blanks.
    std::memset(region, ' ', 8);
    std::memcpy(region, row.region, std::strlen(row.region));
    year = row.year;
    if (!failed(s)) s = xyvput(transfer, 0);
    if (!failed(s)) s = xoadd(ds);
  }
  // The transfer and the data set are given back on failure too. A failed table is closed with
  // discard, and the status of the close counts only when nothing failed before it.
  if (transfer) xvputt(transfer);
  if (ds) {
    const Status c = xoclose(ds, failed(s) ? ds_close::discard : 0);
    if (!failed(s)) s = c;
  }
  return s;
}

struct LevelsEnv {
  // The libraries are the first member, so they exist before the session opens and the table is
  // written, and they are destroyed only after the destructor's body has ended the session.
  LevelsEnv() : libraries("levels") {
    session = host_session_begin("T");
    EXPECT_EQ(write_table(), 0);
  }
  ~LevelsEnv() {
    host_session_end(session);
    host_classes_reset();
  }
  TempLibraries libraries;
  Session* session = nullptr;
};

// What the class information answers for its levels.
struct Answers {
  int32_t levels = 0;
  // names, widths and values hold one entry per level, level 1 first.
  std::vector<void*> names;
  std::vector<int32_t> widths;
  // How many distinct values the level has, not the values themselves.
  std::vector<int64_t> values;
  // Places count from 1; 0 means the level does not have the value.
  std::vector<int64_t> places;  // "South", "East", 2024, missing
  std::vector<std::string> texts;  // every level's values as a view shows them (1215)
  std::vector<int32_t> selected;   // the template's variable selection
};

// With `places` false only the levels are asked for, which suits a class information object that
// knows no values. The entries in `out` are complete only if the status is 0.
Status ask(Object* info, Answers* out, bool places = true) {
  AttributeItem count = item_of(attr::element_count, ty::i32);
  Status s = send(info, sel::get_attrs, count);
  out->levels = item_int(count);
  // Levels are numbered from 1, so level j sits at index j - 1 of the vectors.
  for (int32_t j = 1; j <= out->levels && !failed(s); ++j) {
    AttributeItem name = item_of(attr::name, ty::handle), width = item_of(attr::max_length, ty::i32);
    AttributeItem property = item_of(attr::scalar_name, ty::handle), values = item_of(attr::scalar_value, ty::i64);
    s = send(info, sel::class_level, item_i32(attr::positional, j), name, width, property, values);
    // Appended before the status is looked at, so a failing call still leaves an entry behind.
    out->names.push_back(name.v.ptr);
    out->widths.push_back(item_int(width));
    out->values.push_back(values.v.i64);
  }
  // Padded to eight characters like the stored values. "East" is in no row and asks for the answer
  // to an unknown value.
  const char south[] = "South   ", east[] = "East    ";
  const double year = 2024;
  const struct {
    int64_t level;
    const void* value;
  } asked[] = {{1, south}, {1, east}, {2, &year}, {2, &kMissing}};
  for (const auto& a : asked) {
    if (failed(s) || !places) break;
    AttributeItem place = item_of(attr::positional, ty::i64);
    s = send(info, sel::class_level_value, item_i64(attr::positional, a.level), place,
             item_ptr(attr::value_address, const_cast<void*>(a.value)));
    out->places.push_back(place.v.i64);
  }
  for (int32_t j = 1; j <= out->levels && !failed(s) && places; ++j) {
    // The term is zero except for its variable, which names the level by number; that is all
    // output_class_level is given besides the value's place.
    CrossingVariable variable{0, static_cast<int16_t>(j), {}};
    CrossingTerm term{};
    term.variable = &variable;
    // Runs over the places 1 to the level's value count: two for Region and three for Year, so
    // five texts in all.
    for (int64_t n = 1; n <= out->values[static_cast<size_t>(j - 1)] && !failed(s); ++n) {
      AttributeItem text = item_of(attr::level_text, ty::text);
      s = send(info, sel::output_class_level, item_ptr(attr::positional, &term), item_i64(attr::positional, n), text);
      out->texts.emplace_back(text.text_view());
    }
  }
  return s;
}

// Opens the stored table, computes its summary (Year descending) and asks a
// class information object over it.
Status summarize(Answers* answers) {
  MemberDescriptor member{};
  DsHandle ds = 0;
  // Null from the start, so that the clean-up at the end can skip whatever a failure kept from
  // being made.
  Object *columns = nullptr, *summary = nullptr, *info = nullptr;
  Status s = host_member_descriptor("WORK", "levels", "DATA", &member);
  if (!failed(s)) s = xoopen(&ds, &member, ds_open::input);
  if (!failed(s)) s = host_new_inst("collection", "associativearray", &columns, nullptr);
  AttributeItem region = item_of(0, ty::handle), year = item_of(0, ty::handle);
  // The address itself is the handle. The class information must answer the same address, which is
  // what the comparison of names checks.
  region.v.ptr = &region_name;
  year.v.ptr = &year_name;
  // Pairs each handle with the variable's number in the data set, 1 for Region and 2 for Year, the
  // same numbers add_class_level is given below.
  if (!failed(s)) s = send(columns, sel::add, region, item_i32(0, 1));
  if (!failed(s)) s = send(columns, sel::add, year, item_i32(0, 2));
  if (!failed(s)) {
    AttributeItem set = item_of(attr::data_set, ty::v64);
    set.v.i64 = static_cast<int64_t>(ds);
    const AttributeItem extra[] = {set, item_obj(attr::positional, columns)};
    s = host_new_inst("stat", "summary", &summary, nullptr, 2, extra);
  }
  for (int64_t variable : {1, 2}) {
    if (failed(s)) break;
    s = send(summary, sel::add_class_level, item_i64(attr::positional, variable), item_i64(attr::positional, 1),
             item_i64(attr::sort, 1), item_flag(attr::descending_order, variable == 2));
  }
  // The template's variable selection of the stored table: the summary's variables.
  Object* t = nullptr;
  // The template is made here only to obtain its variable selection for the summary.
  if (!failed(s)) s = host_new_inst("template", "report", &t, nullptr);
  // The item goes in as a flag and comes back as a pointer to the selection. The type check below
  // tells an answered item from one left untouched, whose value must not be read as a pointer.
  AttributeItem selection = item_flag(attr::variable_selection, 1);
  if (!failed(s)) s = send(t, sel::attach_summary, item_obj(attr::positional, summary), selection);
  if (!failed(s) && selection.type != ty::pointer) s = st::attr_not_set;
  if (!failed(s)) {
    const auto* chosen = static_cast<const VariableSelection*>(selection.v.ptr);
    // Copied out, because the template that answered the selection is deleted before this function
    // returns.
    answers->selected.assign(chosen->numbers, chosen->numbers + chosen->count);
    s = xvsele(ds, chosen);
  }
  if (!failed(s)) s = send(summary, sel::start_source);
  if (!failed(s)) s = send(summary, sel::compute_summary, item_i64(attr::positional, 1));
  if (!failed(s)) s = host_new_inst("report", "classinfo", &info, nullptr);
  if (!failed(s)) s = send(info, sel::data_source, item_obj(attr::table_summary, summary));
  if (!failed(s)) s = ask(info, answers);
  // Users go before what they were given: the class information before the summary, the summary
  // before its columns. The data set is closed last, since the summary was made on it.
  for (Object* o : {info, t, summary, columns})
    if (o) host_delete(o);
  if (ds) xoclose(ds, 0);
  return s;
}

// The failure loop's check: the answers of a whole computation.
Status summary_life(LevelsEnv&) {
  // A wrong answer is turned into a failed status, so the loop cannot take a run that completed
  // with damaged results for a good one.
  Answers a;
  Status s = summarize(&a);
  if (failed(s)) return s;
  // In the order of the fields of Answers. South is second after North, East is absent, 2024
  // follows 2025, and the missing year is third, hence the places 2, 0, 2, 3.
  const Answers expected{2, {&region_name, &year_name}, {8, 8}, {2, 3}, {2, 0, 2, 3}, {"North", "South", "2025", "2024", "."}, {1, 2}};
  return a.levels == expected.levels && a.names == expected.names && a.widths == expected.widths &&
                 a.values == expected.values && a.places == expected.places && a.texts == expected.texts &&
                 a.selected == expected.selected
             ? 0
             : st::bad_item;
}

// A template's class information: names only, no values.
Status template_levels(LevelsEnv&) {
  Object* t = nullptr;
  Status s = host_new_inst("template", "report", &t, nullptr);
  AttributeItem v = item_of(0, ty::v64);
  AttributeItem name = item_of(0, ty::handle);
  name.v.ptr = &region_name;
  // Builds an item of type byte, the form in which this call sends the variable's kind and value
  // type.
  auto byte = [](int16_t id, int8_t b) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = b;
    return it;
  };
  // Region is named by handle and created with kind 1, which makes it a class variable. "s" below
  // is named by text and given no kind, so it must not show up as a level.
  if (!failed(s)) s = send(t, sel::define_variable, name, v, byte(attr::variable_create, 1), byte(attr::value_type, 2));
  if (!failed(s)) s = send(t, sel::define_variable, item_text(0, "s"), v);
  // The definitions are closed before the class information is asked for.
  if (!failed(s)) s = send(t, sel::finish_template);
  AttributeItem info = item_of(attr::class_info, ty::object);
  if (!failed(s)) s = send(t, sel::get_attrs, info);
  Answers a;
  // A call that succeeds without an object counts as a failure here, so the code below has an
  // object to send to.
  if (!failed(s)) s = info.v.obj ? ask(info.v.obj, &a, false) : st::attr_not_set;
  AttributeItem place = item_of(attr::positional, ty::i64);
  const char south[] = "South   ";
  if (!failed(s))
    s = send(info.v.obj, sel::class_level_value, item_i64(attr::positional, 1), place,
             item_ptr(attr::value_address, const_cast<char*>(south)));
  // Only "Region" is a class variable; the template knows no values.
  if (!failed(s) && (a.levels != 1 || a.names[0] != &region_name || a.values[0] != 0 || place.v.i64 != 0))
    s = st::bad_item;
  // Only the template is deleted: the class information was answered by it, not made here.
  if (t) host_delete(t);
  return s;
}

const FailureCase<LevelsEnv> kCases[] = {
    {"STAT.SUMMARY and REPORT.CLASSINFO", summary_life},
    {"TEMPLATE.REPORT class levels", template_levels},
};
YOL_FAILURE_LOOP(ReportLevelsLoop, LevelsEnv, kCases);

TEST(ReportLevels, SummaryOrdersValuesAndFindsThem) {
  LevelsEnv env;
  Answers a;
  ASSERT_EQ(summarize(&a), 0);
  EXPECT_EQ(a.levels, 2);
  EXPECT_EQ(a.names, (std::vector<void*>{&region_name, &year_name}));
  EXPECT_EQ(a.widths, (std::vector<int32_t>{8, 8}));
  // North, South; Year descending: 2025, 2024, then the missing value
  // (missing values come before every number, so last when descending).
  EXPECT_EQ(a.values, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(a.places, (std::vector<int64_t>{2, 0, 2, 3}));
  // A text as it is, a number in the default numeric form.
  EXPECT_EQ(a.texts, (std::vector<std::string>{"North", "South", "2025", "2024", "."}));
  EXPECT_EQ(a.selected, (std::vector<int32_t>{1, 2}));
  // The summary worked on an open data set, so this checks that the whole run left no handle
  // behind.
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

TEST(ReportLevels, SummaryRefusesWhatItCannotRead) {
  LevelsEnv env;
  Object* summary = nullptr;
  // No data set.
  EXPECT_EQ(host_new_inst("stat", "summary", &summary, nullptr), st::bad_item);
  MemberDescriptor member{};
  DsHandle ds = 0;
  ASSERT_EQ(host_member_descriptor("WORK", "levels", "DATA", &member), 0);
  ASSERT_EQ(xoopen(&ds, &member, ds_open::input), 0);
  AttributeItem set = item_of(attr::data_set, ty::v64);
  set.v.i64 = static_cast<int64_t>(ds);
  ASSERT_EQ(host_new_inst("stat", "summary", &summary, nullptr, 1, &set), 0);
  // Variables the data set does not have.
  for (int64_t v : {0, 3, -1})
    EXPECT_TRUE(failed(send(summary, sel::add_class_level, item_i64(attr::positional, v)))) << v;
  // The summary goes before the data set it was made on is closed.
  host_delete(summary);
  EXPECT_EQ(xoclose(ds, 0), 0);
  // A class information object without levels answers none.
  Object* info = nullptr;
  ASSERT_EQ(host_new_inst("report", "classinfo", &info, nullptr), 0);
  // The object has had no data source yet, so even level 1 is out of range, and a data_source call
  // that names no summary is refused as well.
  AttributeItem place = item_of(attr::positional, ty::i64);
  EXPECT_EQ(send(info, sel::class_level, item_i32(attr::positional, 1)), st::bad_item);
  EXPECT_EQ(send(info, sel::class_level_value, item_i64(attr::positional, 1), place), st::bad_item);
  EXPECT_EQ(send(info, sel::data_source), st::bad_item);
  host_delete(info);
}

}  // namespace

namespace {
// A table of Region down and Year × (Sales, Units) across: what a report view
// reads of it, and where the report service puts a row's values.
TEST(ReportLevels, TableHandsViewsHeadersAndLevels) {
  LevelsEnv env;
  Object *t = nullptr, *table = nullptr, *rows = nullptr, *columns = nullptr;
  ASSERT_EQ(host_new_inst("template", "report", &t, nullptr), 0);
  ASSERT_EQ(host_new_inst("report", "table", &table, nullptr), 0);
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &rows, nullptr), 0);
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &columns, nullptr), 0);
  ASSERT_EQ(send(t, sel::attach_report_table, item_obj(0, table)), 0);
  // Defines a variable in the template and returns the record it answers, which the crossings then
  // take as a term. A number above 0 makes a class variable of kind 1; the measures pass 0 and
  // become kind 3. The check is an EXPECT because an ASSERT cannot be used in a function that
  // returns a value.
  auto variable = [&](const char* name, int16_t number) {
    AttributeItem v = item_of(0, ty::v64), n = item_of(attr::frame_depth, ty::i16), kind = item_of(attr::variable_create, ty::byte);
    n.v.i16 = number;
    kind.v.b = number > 0 ? 1 : 3;
    EXPECT_EQ(send(t, sel::define_variable, item_text(0, name), v, n, kind), 0);
    return v.v.ptr;
  };
  void* region = variable("Region", 1);
  void* year = variable("Year", 2);
  // Term kind 1 nests what follows without being a position itself, while kind 4 adds a position.
  // Region alone therefore gives the rows one position, and Sales and Units give the columns two.
  ASSERT_EQ(send(rows, sel::add_term, item_ptr(0, region), item_i32(attr::term_kind, 1)), 0);
  ASSERT_EQ(send(columns, sel::add_term, item_ptr(0, year), item_i32(attr::term_kind, 1)), 0);
  for (const char* measure : {"Sales", "Units"})
    ASSERT_EQ(send(columns, sel::add_term, item_ptr(0, variable(measure, 0)), item_i32(attr::term_kind, 4)), 0);
  ASSERT_EQ(send(table, sel::set_attrs, item_obj(attr::column_crossing, columns), item_obj(attr::row_crossing, rows)), 0);
  // The answers are used by index below: 0 row headers, 1 column headers, 2 the position count, 3
  // the cell records, 4 the template.
  AttributeItem read[] = {item_of(attr::row_headers, ty::v64), item_of(attr::column_headers, ty::v64),
                          item_of(attr::position_count, ty::i32), item_of(attr::crossing_records, ty::v64),
                          item_of(attr::template_name, ty::object)};
  ASSERT_EQ(send(table, sel::get_attrs, std::span<AttributeItem>(read)), 0);
  // The views find the template through the table.
  EXPECT_EQ(read[4].v.obj, t);
  // One row position times two column positions.
  ASSERT_EQ(item_int(read[2]), 2);
  const auto* records = static_cast<const CrossingCell*>(read[3].v.ptr);
  // Record 1 is the cell of Units. Its level columns are the class variables it is nested in, the
  // row's Region (1) before the column's Year (2).
  ASSERT_EQ(records[1].value->level_column_count, 2);
  EXPECT_EQ(records[1].value->level_columns[0], 1);
  EXPECT_EQ(records[1].value->level_columns[1], 2);
  AttributeItem positions = item_of(attr::position_count, ty::i32);
  ASSERT_EQ(send(rows, sel::get_attrs, positions), 0);
  EXPECT_EQ(item_int(positions), 1);  // class terms only: one position
  ASSERT_EQ(send(columns, sel::get_attrs, positions), 0);
  EXPECT_EQ(item_int(positions), 2);
  // Region has 2 values, Year 3; the row is South (index 1) in 2024 (index 0).
  const int64_t counts[] = {1, 2, 3};
  // Indexes count from 0, one per class variable in the order Region, Year, while the answered row
  // and column count from 1.
  const int64_t indexes[] = {1, 0};
  Object* const* row_headers = static_cast<Object* const*>(read[0].v.ptr);
  Object* const* column_headers = static_cast<Object* const*>(read[1].v.ptr);
  // The row's only position together with the second column position, Units.
  Object* const headers[] = {row_headers[0], column_headers[1]};
  int32_t yx[2] = {};
  ASSERT_EQ(rptxyz(headers, 2, 0, indexes, counts, yx), 0);
  // Region's index 1 gives row 1 + 1 = 2. For the column, the one position before Units takes 3
  // years, and index 0 is the first place after them: 1 × 3 + 0 + 1 = 4.
  EXPECT_EQ(yx[0], 2);      // South
  EXPECT_EQ(yx[1], 3 + 1);  // Units (position 1) × 3 years, 2024
  // Anything else is no header of this table's.
  Object* const foreign[] = {t};
  EXPECT_EQ(rptxyz(foreign, 1, 0, indexes, counts, yx), st::no_method);
  // Region has 2 values, so its indexes are 0 and 1; 2 is the first one past the end.
  const int64_t out_of_range[] = {2, 0};
  EXPECT_EQ(rptxyz(headers, 2, 0, out_of_range, counts, yx), st::bad_item);
  // The template goes last, since the terms in both crossings point at variable records it
  // answered.
  for (Object* o : {rows, columns, table, t}) host_delete(o);
}
}  // namespace
