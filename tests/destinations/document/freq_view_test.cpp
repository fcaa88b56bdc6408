// The document destination's frequency view: a crosstab's statistics are
// computed from what its template exports and stored beside its output, one
// report delivery a statistic (row level, column level, statistic, value),
// in the order the request asks for them; a table of no observations gets
// blank statistics and its footnote.
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "destinations/generic/include/report/crosstab_stats.h"
#include "destinations/markup/crosstab_fixture.h"
#include "views_fixture.h"

namespace document_test {
namespace {

using Key = std::tuple<int64_t, int64_t, int32_t>;  // row, column, statistic
struct Stored {
  int32_t header = -1;
  std::vector<int32_t> order;  // the statistic of each delivery
  std::map<Key, double> values;
};

// The report helper's records: "l" 4, then each delivery (a header before
// the first), each row its integers and its doubles, each run counted.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool done() const { return at_ >= b_.size(); }
  int32_t i32() {
    at_ = (at_ + 3) / 4 * 4;
    return static_cast<int32_t>(u(4));
  }
  int64_t i64() { return static_cast<int64_t>(u(8)); }
  double dbl() {
    const uint64_t bits = u(8);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  bool ok() const { return ok_; }

 private:
  uint64_t u(size_t n) {
    uint64_t v = 0;
    if (at_ + n > b_.size()) {
      ok_ = false;
      at_ = b_.size();
      return 0;
    }
    for (size_t k = 0; k < n; ++k) v = v << 8 | b_[at_ + k];
    at_ += n;
    return v;
  }
  const std::vector<uint8_t>& b_;
  size_t at_ = 0;
  bool ok_ = true;
};

Stored decode(const std::vector<uint8_t>& bytes) {
  Stored out;
  Reader r(bytes);
  EXPECT_EQ(r.i64(), 4);
  out.header = r.i32();
  while (!r.done() && r.ok()) {
    const int32_t rows = r.i32();
    EXPECT_EQ(r.i32(), 0) << "the end code";
    for (int32_t k = 0; k < rows && r.ok(); ++k) {
      EXPECT_EQ(r.i32(), 3);
      const int64_t row = r.i64(), column = r.i64(), statistic = r.i64();
      EXPECT_EQ(r.i32(), 1);
      out.values[{row, column, int32_t(statistic)}] = r.dbl();
      if (k == 0) out.order.push_back(int32_t(statistic));
    }
  }
  EXPECT_TRUE(r.ok()) << "the member ends inside a record";
  return out;
}

class FreqView : public DocumentViews {
 protected:
  void SetUp() override {
    DocumentViews::SetUp();
    testing_support::add_crosstab_template_class();
    testing_support::current_crosstab() = &x_;
    ASSERT_EQ(host_new_inst("txtab", "template", &templ_, nullptr), 0);
  }
  void TearDown() override {
    testing_support::current_crosstab() = nullptr;
    if (templ_) host_delete(templ_);
    DocumentViews::TearDown();
  }
  // The crosstab stored as an output of the frequency view and ended as the
  // server ends it (with the footnotes it has then); its values read back.
  Stored store_crosstab(const char* name, std::vector<Object*> own_notes = {}) {
    OutputInterface out{};
    if (!procedure_) procedure_ = level(nullptr, "Freq");
    OutputPathNode* node = output_level(procedure_, name);
    Object* output = nullptr;
    const AttributeItem in_pool = item_ptr(attr::pool, pool_);
    EXPECT_EQ(host_new_inst("tdoc", "output", &output, &in_pool), 0);
    objects_.push_back(output);
    out.output = output;
    out.templ = templ_;
    out.string_manager = strings_;
    out.scope_count = -1;
    out.path_node = node;
    out.view_name = yolstxt(strings_, "FREQ_VIEW", 9);
    EXPECT_EQ(send(adapter_, sel::add_output, item_ptr(0, &out)), 0) << log_;
    out.second_notes = {int16_t(own_notes.size()), int16_t(own_notes.size()), 0, own_notes.data()};
    EXPECT_EQ(send(adapter_, sel::end_output, item_ptr(0, &out)), 0) << log_;
    EXPECT_EQ(send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out)), 0);
    EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, node)), 0);
    IsHandle s = open_store("WORK.VIEWS");
    const std::string entry = std::string("Freq#1\\") + name + "#1";
    EXPECT_EQ(header_of(s, entry).app_data, 0x80001);
    Stored got = decode(member_bytes(s, pooled(s, entry) + "\\_data_\\_buffers_"));
    xysclos(s, 0);
    return got;
  }
  // The footnotes stored with an output entry: as many as its document
  // restores for a replay, each found (in order) among the texts of the
  // entry's footnote set.
  std::vector<std::string> stored_footnotes(const std::string& entry, const std::vector<std::string>& expected) {
    AttributeItem document = item_obj_out(attr::document_manager);
    EXPECT_EQ(send(adapter_, sel::get_attrs, document), 0);
    AttributeItem room[6] = {};
    const std::string path = "\\" + entry;
    AttributeItem items[] = {item_text(attr::positional, path), item_list(attr::second_note_list, room, 6)};
    EXPECT_EQ(send(document.v.obj, sel::restore_context_of, std::span<AttributeItem>(items)), 0) << log_;
    const size_t restored = items[1].v.counted.len;
    for (size_t i = 0; i < restored; ++i) host_delete(room[i].v.obj);
    IsHandle s = open_store("WORK.VIEWS");
    const int32_t set = header_of(s, pooled(s, entry)).keys[6];
    const std::vector<uint8_t> bytes =
        set > 0 ? member_bytes(s, "_sys_\\_titles_\\_title_#" + std::to_string(set) + "\\_strings_")
                : std::vector<uint8_t>{};
    xysclos(s, 0);
    const std::string texts(bytes.begin(), bytes.end());
    std::vector<std::string> found;
    size_t at = 0;
    for (const std::string& line : expected)
      if (size_t k = texts.find(line, at); k != std::string::npos) found.push_back(line), at = k + line.size();
    EXPECT_EQ(restored, found.size()) << "footnotes restored for a replay";
    return found;
  }
  Object* note(const char* text) {
    Object* made = nullptr;
    const AttributeItem in_pool = item_ptr(attr::pool, pool_);
    EXPECT_EQ(host_new_inst("template", "title", &made, &in_pool), 0);
    objects_.push_back(made);
    AttributeItem handle = item_of(attr::text, ty::handle);
    handle.v.ptr = yolstxt(strings_, text, int32_t(std::strlen(text)));
    EXPECT_EQ(send(made, sel::set_attrs, handle), 0);
    return made;
  }
  bool blank(double v) const { return std::memcmp(&v, &x_.record.missing_value, sizeof v) == 0; }

  testing_support::CrosstabFixture x_;
  Object* templ_ = nullptr;
  OutputPathNode* procedure_ = nullptr;
};

// The 2x3 table: counts 1 2 3 / 4 5 6, row totals 6 15, column totals 5 7 9, N 21.
TEST_F(FreqView, TheDefaultStatisticsAreStoredForCellsAndTotals) {
  const Stored got = store_crosstab("Default");
  using namespace xstat;
  EXPECT_EQ(got.order, (std::vector<int32_t>{n, page_pct_n, row_pct_n, col_pct_n}));
  EXPECT_EQ(got.header, 4);
  EXPECT_EQ(got.values.size(), 4u * 12u) << "(2 + 1) x (3 + 1) values a statistic";
  struct Case {
    Key key;
    double value;
  };
  const Case cases[] = {
      {{1, 1, n}, 1},           {{2, 3, n}, 6},          {{2, 0, n}, 15},          {{0, 3, n}, 9},
      {{0, 0, n}, 21},          {{2, 3, page_pct_n}, 600.0 / 21}, {{1, 0, page_pct_n}, 600.0 / 21},
      {{0, 0, page_pct_n}, 100}, {{1, 2, row_pct_n}, 200.0 / 6}, {{2, 1, col_pct_n}, 80},
  };
  for (const Case& c : cases) {
    const auto it = got.values.find(c.key);
    ASSERT_NE(it, got.values.end());
    EXPECT_DOUBLE_EQ(it->second, c.value) << std::get<0>(c.key) << "," << std::get<1>(c.key) << " statistic "
                                          << std::get<2>(c.key);
  }
  EXPECT_TRUE(blank(got.values.at({1, 0, row_pct_n}))) << "a row percentage has no row total";
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
  EXPECT_EQ(stored_footnotes("Freq#1\\Default#1", {"Frequency = 0"}), std::vector<std::string>{})
      << "a table with observations has none";
}

// Statistics chosen by the request's bits; limited to the count (and the
// total percentage when asked) however many the bits name.
TEST_F(FreqView, TheRequestChoosesTheStatisticsAndTheirOrder) {
  using namespace xstat;
  struct Case {
    uint8_t bytes[4];
    uint8_t limited;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {{0x04 | 0x08 | 0x01, 0x20 | 0x40 | 0x80, 0x40, 0x40}, 0, {n, expected, deviation, chi_square, pct_n, cum_col_pct_n}},
      {{0x04, 0x10, 0, 0}, 0, {expected, page_pct_n, row_pct_n, col_pct_n}},
      {{0x04 | 0x08, 0x20, 0x40, 0x40}, 1, {n, pct_n}},
      {{0, 0, 0, 0}, 1, {n}},
  };
  int k = 0;
  for (const Case& c : cases) {
    std::memcpy(x_.options.bytes, c.bytes, 4);
    x_.record.counts_only = c.limited;
    EXPECT_EQ(crosstab_cell_statistics(x_.record), c.order) << "case " << k;
    ++k;
  }
  std::memcpy(x_.options.bytes, cases[0].bytes, 4);
  x_.record.counts_only = 0;
  const Stored got = store_crosstab("All");
  EXPECT_EQ(got.order, cases[0].order);
  const double e = 5.0 * 6 / 21;  // cell (1, 1): c(1) r(1) / N
  EXPECT_DOUBLE_EQ(got.values.at({1, 1, expected}), e);
  EXPECT_DOUBLE_EQ(got.values.at({1, 1, deviation}), 1 - e);
  EXPECT_DOUBLE_EQ(got.values.at({1, 1, chi_square}), (1 - e) * (1 - e) / e);
  EXPECT_DOUBLE_EQ(got.values.at({2, 2, cum_col_pct_n}), 100);
  EXPECT_DOUBLE_EQ(got.values.at({1, 2, cum_col_pct_n}), 200.0 / 7);
  EXPECT_DOUBLE_EQ(got.values.at({0, 0, pct_n}), 100);
}

// No observations: the statistics that divide by N are blank, never what an
// earlier cell or table left in the work arrays; a percentage of a total of
// zero or less is blank; the footnote says the table is empty.
TEST_F(FreqView, ATableOfNoObservationsHasBlankStatisticsAndItsFootnote) {
  using namespace xstat;
  x_.counts.assign(6, 0);
  x_.row_totals = {0, 0};
  x_.column_totals = {0, 0, 0};
  x_.total = 0;
  x_.record.percent_base = 0;
  x_.point();
  const uint8_t bytes[4] = {0x04 | 0x08, 0x20, 0x40, 0x40};
  std::memcpy(x_.options.bytes, bytes, 4);
  const Stored got = store_crosstab("Empty");
  for (const auto& [key, value] : got.values) {
    const int32_t s = std::get<2>(key);
    const bool grand = std::get<0>(key) == 0 && std::get<1>(key) == 0;
    if (s == n) EXPECT_EQ(value, 0);
    else if (s == page_pct_n && grand) EXPECT_EQ(value, 100);
    else EXPECT_TRUE(blank(value)) << std::get<0>(key) << "," << std::get<1>(key) << " statistic " << s << ": " << value;
  }
  EXPECT_EQ(crosstab_footnotes(x_.record, 0), std::vector<std::string>{"Frequency = 0"});
  x_.record.frequency_missing = 3;
  EXPECT_EQ(crosstab_footnotes(x_.record, 0), (std::vector<std::string>{"Frequency = 0", "Frequency Missing = 3"}));
  x_.options.bytes[2] |= cubeopt::missing_totals;
  EXPECT_EQ(crosstab_footnotes(x_.record, 0), std::vector<std::string>{"Frequency Missing = 3"});
  EXPECT_EQ(crosstab_footnotes(x_.record, 21), std::vector<std::string>{"Frequency Missing = 3"});
}

// The table's footnotes are stored with the output, after the output's own,
// so that reading it back (a replay) shows them.
TEST_F(FreqView, TheTablesFootnotesAreStoredAfterTheOutputsOwn) {
  x_.counts.assign(6, 0);
  x_.row_totals = {0, 0};
  x_.column_totals = {0, 0, 0};
  x_.total = 0;
  x_.record.percent_base = 0;
  x_.record.frequency_missing = 3;
  x_.point();
  const std::vector<std::string> table = {"Frequency = 0", "Frequency Missing = 3"};
  store_crosstab("Empty");
  EXPECT_EQ(stored_footnotes("Freq#1\\Empty#1", table), table);
  store_crosstab("Noted", {note("Source: survey")});
  const std::vector<std::string> both = {"Source: survey", "Frequency = 0", "Frequency Missing = 3"};
  EXPECT_EQ(stored_footnotes("Freq#1\\Noted#1", both), both);
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

// Missing levels shown: their cells keep their counts and nothing else.
TEST_F(FreqView, MissingLevelsShowTheirCountsOnly) {
  using namespace xstat;
  x_.record.missing_levels = 1;
  x_.record.missing_rows = 1;
  x_.record.missing_columns = 1;
  const Stored got = store_crosstab("Missing");
  EXPECT_EQ(got.values.at({1, 2, n}), 2);
  EXPECT_TRUE(blank(got.values.at({1, 2, row_pct_n})));
  EXPECT_TRUE(blank(got.values.at({2, 1, page_pct_n})));
  EXPECT_TRUE(blank(got.values.at({1, 0, n}))) << "a missing row's total";
  EXPECT_DOUBLE_EQ(got.values.at({2, 2, col_pct_n}), 500.0 / 7);
  EXPECT_DOUBLE_EQ(got.values.at({0, 1, n}), 5) << "missing columns' totals are blanked only when asked";
}

TEST(CrosstabDigits, Fresize3CountsTheDigitsBeforeThePoint) {
  const std::pair<double, int32_t> cases[] = {{9, 1}, {10, 2}, {0.5, 1}, {0, 1}, {12345, 5}, {1e120, 0}};
  for (const auto& [x, digits] : cases) EXPECT_EQ(fresize3(x), digits) << x;
}

}  // namespace
}  // namespace document_test
