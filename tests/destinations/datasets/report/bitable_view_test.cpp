// DS.BITABLE_VIEW on the report-model module's real BI.VIEW and data object
// (the cell view's table: a class level "cls", a value column "v" and its
// text companion "v_style"): the variables the crossing records' entries
// make, the rows a level's value dictionary lets through, a data set that is
// open already, and a request that came with an open handle. Each data set
// is read back with the host's reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "destinations/datasets/adapter/ds_oda.h"
#include "destinations/datasets/quvdat.h"
#include "report/cell_view_fixture.h"
#include "support/data_set_reader.h"
#include "support/temp_libraries.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"

namespace {
using namespace testing_support;
using Rows = std::vector<std::vector<std::string>>;

// An entry as the test gives it: the value column it names (empty: a record
// without a cell) and the class levels it flags.
struct Entry {
  std::string name;
  std::vector<int16_t> levels;
};

class DsBitableTest : public CellViewTest {
 protected:
  void SetUp() override {
    CellViewTest::SetUp();
    host_register_module("quvdat", quvdat);
    // The adapter's block is all the view reaches of it, besides its dependents.
    add_test_class({"TDS", "ADAPTER", "BASE.OBJECT", static_cast<int32_t>(sizeof(DsOdaData)), {}, {}});
    adapter_ = make("tds", "adapter");
    ASSERT_EQ(data_of<DsOdaData>(adapter_, adapter_->cls), ds_oda(adapter_));
    ds_oda(adapter_)->run = 1.0;
    host_nameblock_init(&request_.block);
    host_nameblock_set_library(&request_.block, "QUVUSER");
    host_nameblock_set_member(&request_.block, "report");
    std::memcpy(request_.library, "QUVUSER ", sizeof request_.library);
  }
  void TearDown() override {
    if (request_.handle) xoxclos(request_.handle, ds_close::discard);
    CellViewTest::TearDown();
  }

  // The table with one crossing record per entry; the text companion is
  // shown 6 wide.
  void build_entries(const std::vector<Entry>& entries) {
    std::vector<CrossingSpec> specs;
    for (const Entry& e : entries) specs.push_back({e.levels, e.name.empty()});
    build(specs, size32(specs.size()), 1);
    for (size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].name.empty()) values_[i].name = reinterpret_cast<int64_t>(text(entries[i].name));
    AttributeItem record = item_of(attr::column_record, ty::v64);
    AttributeItem by_name = item_of(attr::column_name, ty::handle);
    by_name.v.ptr = text("v_style");
    ASSERT_EQ(send(data_, sel::col_info, by_name, record), 0);
    static_cast<ColumnRecord*>(record.v.ptr)->format_width = 6;
  }

  // The view made as the adapter makes it, then bound with the request.
  void make_view() {
    output_ = make("base", "object");
    view_ = make("ds", "bitable_view", {}, true);
  }
  Status model() {
    OutputInterface out{};
    out.output = output_;
    out.data = data_;
    out.templ = table_;
    out.string_manager = strings_;
    AttributeItem request = item_ptr(0, &request_);
    return send(view_, sel::model, item_obj(attr::adapter_object, adapter_), item_ptr(attr::output_interface, &out),
                item_list(attr::reader_items, &request, 1));
  }
  void bind() {
    make_view();
    ASSERT_EQ(model(), 0);
  }
  // The rows and the view's end.
  void run(const std::vector<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(put(r), 0);
    EXPECT_EQ(end(), 0);
    forget(view_);
    EXPECT_EQ(host_delete(view_), 0);
  }
  // The same, then the data set closed as the adapter closes it, and read.
  DataSetContents write(const std::vector<Row>& rows) {
    run(rows);
    if (!request_.handle) return {};
    ds_close_data_set(adapter_, &request_);
    return read_data_set("QUVUSER", "report");
  }

  TempLibraries libraries_{"dsbitable"};
  Object* adapter_ = nullptr;
  Object* output_ = nullptr;
  DataSetRequest request_{};
};

struct EntryCase {
  const char* what;
  std::vector<Entry> entries;
  std::vector<std::string> names;
  Rows rows;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }

class DsBitableEntries : public DsBitableTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(DsBitableEntries, MakeTheVariables) {
  const EntryCase& c = GetParam();
  build_entries(c.entries);
  bind();
  const DataSetContents got = write({{"a", 1.5, "x"}, {"b", 2, "xylophone"}});
  EXPECT_EQ(got.names, c.names);
  EXPECT_EQ(got.rows, c.rows);
}

// Two entries of one name share a variable; a record without a cell makes
// none; a class level no entry flags is no variable; a text is cut at its
// variable's length.
INSTANTIATE_TEST_SUITE_P(
    Entries, DsBitableEntries,
    ::testing::Values(EntryCase{"shared",
                                {{"v", {1}}, {"", {1}}, {"v", {1}}, {"v_style", {}}},
                                {"cls", "v", "v_style"},
                                {{"a ", "1.5", "x     "}, {"b ", "2", "xyloph"}}},
                      EntryCase{"unflagged", {{"v", {}}}, {"v"}, {{"1.5"}, {"2"}}}));

// A class level whose template variable keeps a value dictionary lets
// through the rows whose value it holds; the rows after a dropped one are
// written.
TEST_F(DsBitableTest, ValueDictionaryDropsRows) {
  build_entries({{"v", {1}}});
  data_of<TemplateFields>(templ_, templ_->cls)->dictionary = make("test", "rptdict");
  world().dictionary = {{"a", 1}, {"c", 2}};
  bind();
  const DataSetContents got = write({{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}});
  EXPECT_EQ(got.rows, (Rows{{"a ", "1"}, {"c ", "3"}}));
}

// A report table makes a data set of its own: one open already (kept by
// an earlier output) is left as it is.
TEST_F(DsBitableTest, OpenDataSetIsNotJoined) {
  build_entries({{"v", {1}}});
  ASSERT_EQ(xoxopn(&request_.handle, &request_.block, nullptr), 0);
  const DsHandle before = request_.handle;
  bind();
  run({{"a", 1, ""}});
  EXPECT_EQ(request_.handle, before);
  EXPECT_EQ(request_.external, 0);
}

// A request that came with an open handle is written through that handle;
// the view never opens the request's name over it.
TEST_F(DsBitableTest, GivenHandleIsWrittenThrough) {
  build_entries({{"v", {1}}});
  ASSERT_EQ(xoxopn(&request_.handle, &request_.block, nullptr), 0);
  const DsHandle given = request_.handle;
  request_.external = 1;
  host_nameblock_set_member(&request_.block, "other");  // opening the name block would make another data set
  bind();
  run({{"a", 1, ""}, {"b", 2, ""}});
  EXPECT_EQ(request_.handle, given);
  EXPECT_EQ(request_.external, -1);
  ASSERT_EQ(xoxclos(given, dsface::kCloseFlags), 0);
  request_.handle = 0;
  const DataSetContents got = read_data_set("QUVUSER", "report");
  EXPECT_EQ(got.rows, (Rows{{"a ", "1"}, {"b ", "2"}}));
}

// The view's life with its Nth pool allocation failing, N = 1, 2 ...: the
// failure is answered or reported, nothing leaks, and the data set holds
// every row delivered or is not written.
TEST_F(DsBitableTest, FailedAllocationsLeaveNoPartialDataSet) {
  bool fired = true;
  for (int64_t n = 1; fired && n < 2000; ++n) {
    SCOPED_TRACE(n);
    build_entries({{"v", {1}}, {"v_style", {}}});
    make_view();
    faults::fail_nth(faults::Site::pool_allocation, n);
    model();
    // The data object's own failures deliver fewer rows; the view writes
    // what it was given.
    const bool delivered = put({"a", 1, "x"}) == 0 && put({"b", 2, "y"}) == 0 && end() == 0;
    forget(view_);
    host_delete(view_);
    fired = faults::fired(faults::Site::pool_allocation);
    faults::reset();
    if (request_.handle) ds_close_data_set(adapter_, &request_);
    if (std::filesystem::exists(libraries_.root() / "user" / "report.ydat")) {
      const size_t rows = read_data_set("QUVUSER", "report").rows.size();
      if (delivered) EXPECT_EQ(rows, 2u);
      else EXPECT_LE(rows, 2u);
      std::filesystem::remove(libraries_.root() / "user" / "report.ydat");
    }
    request_.external = 0;
    request_.reported = 0;
  }
  EXPECT_FALSE(fired);
}

}  // namespace
