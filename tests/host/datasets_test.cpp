// Data sets: variables bound to slots, observations written and streamed back,
// attributes kept, bad descriptors refused, and a new version that appears
// whole or not at all.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "host/stores/datasets.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "tests/host/itemstore_fixture.h"
#include "tests/support/commit_kill_loop.h"
#include "tests/support/crash_child.h"

namespace {
namespace fs = std::filesystem;
using testing_support::kill_while_writing;

// One variable to define: its attributes and its slot in a record buffer.
struct Var {
  const char* name;
  int8_t type;
  int32_t length;
  const char* label = "";
  const char* format = "";
  int16_t format_width = 0;
  int16_t format_decimals = 0;
  const char* informat = "";
};

VariableDescriptor descriptor_of(const Var& v) {
  VariableDescriptor d;
  xvnamei(&d);
  d.type = v.type;
  d.length = v.length;
  d.name = v.name;
  d.name_length = static_cast<int16_t>(std::strlen(v.name));
  d.label = v.label;
  d.label_length = static_cast<int16_t>(std::strlen(v.label));
  d.format = v.format;
  d.format_length = static_cast<int16_t>(std::strlen(v.format));
  d.format_width = v.format_width;
  d.format_decimals = v.format_decimals;
  d.informat = v.informat;
  d.informat_length = static_cast<int16_t>(std::strlen(v.informat));
  return d;
}

// The record of the tests: a text of 8, a number, a text of 4 bound to a slot
// of 12 (values are cut to 4), and a number with a missing value.
struct Record {
  char code[8];
  double amount;
  char note[12];
  double score;
};

const Var kVars[] = {
    {"Code", ds_type::character, 8, "Product code", "$CHAR", 8, 0, "$CHAR"},
    {"AMOUNT", ds_type::numeric, 8, "Amount in 'units'", "COMMA", 12, 2, "COMMA"},
    {"note", ds_type::character, 4},
    {"SCORE", ds_type::numeric, 3, "", "BEST", 6},
};

class DataSetTest : public ItemStoreTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(host_datasets_open_handles(), 0) << "a test left data-set handles open";
    ItemStoreTest::TearDown();
  }

  static MemberDescriptor member(const char* library, const char* name) {
    MemberDescriptor m{};
    EXPECT_EQ(host_member_descriptor(library, name, "DATA", &m), 0);
    return m;
  }

  static DsHandle open(const MemberDescriptor& m, int32_t mode, Status* status = nullptr) {
    DsHandle h = 0;
    Status s = xoopen(&h, &m, mode);
    if (status)
      *status = s;
    else
      EXPECT_EQ(s, 0);
    return h;
  }

  // Writes the test variables and the given records; the close's status.
  static Status write_rows(const MemberDescriptor& m, const std::vector<Record>& rows, int32_t close_mode = 0) {
    Record r{};
    DsHandle ds = open(m, ds_open::output), t = 0;
    EXPECT_EQ(xvputi(ds, 4, 0, &t), 0);
    void* slots[] = {r.code, &r.amount, r.note, &r.score};
    int32_t lengths[] = {8, 8, 12, 8};
    for (int i = 0; i < 4; ++i) {
      VariableDescriptor d = descriptor_of(kVars[i]);
      EXPECT_EQ(xvputd(t, &d, 0, slots[i], lengths[i]), 0) << kVars[i].name;
    }
    EXPECT_EQ(xvpute(t), 0);
    for (const Record& row : rows) {
      r = row;
      EXPECT_EQ(xyvput(t, 0), 0);
      EXPECT_EQ(xoadd(ds), 0);
    }
    EXPECT_EQ(xvputt(t), 0);
    EXPECT_EQ(xomsg(ds), 0);
    return xoclose(ds, close_mode);
  }

  // Reads every observation back into records (all four variables bound).
  static std::vector<Record> read_rows(const MemberDescriptor& m) {
    std::vector<Record> rows;
    DsHandle ds = open(m, ds_open::input), reader = 0;
    EXPECT_EQ(xvgeti(ds, 4, 0, &reader), 0);
    Record r{};
    void* slots[] = {r.code, &r.amount, r.note, &r.score};
    int32_t lengths[] = {8, 8, 12, 8};
    for (int i = 0; i < 4; ++i) {
      VariableDescriptor d;
      EXPECT_EQ(xvname(ds, i + 1, &d), 0);
      EXPECT_EQ(xvgetd(reader, &d, 0, slots[i], lengths[i]), 0);
    }
    EXPECT_EQ(xvgete(reader), 0);
    Status s;
    while ((s = xoget(ds)) == 0) {
      EXPECT_EQ(xyvget(reader, 0), 0);
      rows.push_back(r);
    }
    EXPECT_EQ(s, ds_st::end);
    EXPECT_EQ(xoget(ds), ds_st::end);  // stays at the end
    EXPECT_EQ(xvgett(reader), 0);
    EXPECT_EQ(xoclose(ds, 0), 0);
    return rows;
  }

  static Record row(const char* code, double amount, const char* note, double score) {
    Record r;
    std::memset(&r, ' ', sizeof r);
    std::memcpy(r.code, code, std::min<size_t>(8, std::strlen(code)));
    std::memcpy(r.note, note, std::min<size_t>(12, std::strlen(note)));
    r.amount = amount;
    r.score = score;
    return r;
  }

  static std::string text(const char* p, size_t n) { return std::string(p, n); }

  std::vector<fs::path> files_in(const char* sub) const {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(root_ / sub)) files.push_back(e.path().filename());
    return files;
  }
};

TEST_F(DataSetTest, ObservationsRoundTripAndTheMemberCanBeDeleted) {
  MemberDescriptor m = member("QUVUSER", "Sales");
  std::string log;
  host_log_capture(&log);
  ASSERT_EQ(write_rows(m, {row("A1", 12.5, "ok", 3.0), row("B2", -0.25, "far too long", host_missing_value('A')),
                           row("C3", 1e300, "", host_missing_value('.'))}),
            0);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("WARNING: Data set QUVUSER.SALES: 1 character value(s)"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(root_ / "user" / "sales.ydat"));

  std::vector<Record> rows = read_rows(m);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(text(rows[0].code, 8), "A1      ");
  EXPECT_EQ(rows[0].amount, 12.5);
  EXPECT_EQ(text(rows[0].note, 12), "ok          ");  // the slot beyond the length is blank-filled
  EXPECT_EQ(rows[0].score, 3.0);
  EXPECT_EQ(text(rows[1].note, 12), "far         ");  // cut to the declared length 4
  EXPECT_EQ(host_missing_char(rows[1].score), 'A');   // the missing value keeps its letter
  EXPECT_EQ(rows[2].amount, 1e300);                   // numbers keep all their bits
  EXPECT_EQ(host_missing_char(rows[2].score), '.');

  std::vector<std::string> names;
  ASSERT_EQ(xdname2("QUVUSER", "DATA", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"SALES"});
  ASSERT_EQ(xddel2(&m), 0);
  Status s;
  open(m, ds_open::input, &s);
  EXPECT_EQ(s, ds_st::no_member);
  EXPECT_EQ(xdfxst2(&m), lib_st::member_absent);
}

// A selection names the variables readers may bind; the rest are refused.
// A bad selection is refused whole and the previous one stays; a negative
// count selects every variable again; nothing is selected under an open
// reader or on a data set being written.
TEST_F(DataSetTest, SelectionLimitsWhatReadersBind) {
  MemberDescriptor m = member("QUVUSER", "Picked");
  ASSERT_EQ(write_rows(m, {row("A1", 12.5, "ok", 3.0)}), 0);
  DsHandle ds = open(m, ds_open::input);
  const int32_t amount_and_score[] = {2, 4}, out_of_range[] = {1, 5};
  ASSERT_EQ(xvsele(ds, nullptr), ds_st::bad_request);
  ASSERT_EQ(xvsele(ds, std::array{VariableSelection{2, amount_and_score}}.data()), 0);
  EXPECT_EQ(xvsele(ds, std::array{VariableSelection{2, out_of_range}}.data()), ds_st::no_variable);
  struct Case {
    VariableSelection selection;  // count 0: keep the one before
    std::vector<int32_t> refused;  // variables xvgetd refuses
  };
  const Case cases[] = {{{0, nullptr}, {1, 3}}, {{-1, nullptr}, {}}};
  for (const Case& c : cases) {
    if (c.selection.count != 0) {
      ASSERT_EQ(xvsele(ds, &c.selection), 0);
    }
    DsHandle reader = 0;
    ASSERT_EQ(xvgeti(ds, 4, 0, &reader), 0);
    EXPECT_EQ(xvsele(ds, &c.selection), ds_st::bad_order) << "a reader is open";
    char slot[16];
    for (int32_t n = 1; n <= 4; ++n) {
      VariableDescriptor d;
      ASSERT_EQ(xvname(ds, n, &d), 0);
      const bool refused = std::find(c.refused.begin(), c.refused.end(), n) != c.refused.end();
      EXPECT_EQ(xvgetd(reader, &d, 0, slot, sizeof slot), refused ? ds_st::no_variable : 0) << n;
    }
    EXPECT_EQ(xvgett(reader), 0);
  }
  EXPECT_EQ(xoclose(ds, 0), 0);
  DsHandle out = open(member("QUVUSER", "Written"), ds_open::output);
  EXPECT_EQ(xvsele(out, std::array{VariableSelection{-1, nullptr}}.data()), ds_st::bad_order);
  EXPECT_EQ(xoclose(out, ds_close::discard), 0);
}

TEST_F(DataSetTest, VariablesAndTheDataSetDescribeThemselves) {
  MemberDescriptor m = member("", "attrs");  // the default library, WORK
  Record r{};
  DsHandle ds = open(m, ds_open::output), t = 0;
  ASSERT_EQ(host_dataset_label(ds, "Quarter's sales"), 0);
  ASSERT_EQ(xvputi(ds, 4, 0, &t), 0);
  void* slots[] = {r.code, &r.amount, r.note, &r.score};
  for (int i = 0; i < 4; ++i) {
    VariableDescriptor d = descriptor_of(kVars[i]);
    ASSERT_EQ(xvputd(t, &d, 0, slots[i], i == 2 ? 12 : 8), 0);
  }
  ASSERT_EQ(xvpute(t), 0);
  EXPECT_EQ(xvputt(t), 0);
  EXPECT_EQ(xoclose(ds, 0), 0);

  ds = open(m, ds_open::input);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(ds, ds_info::names, &info), 0);
  EXPECT_EQ(text(info.library, 8), "WORK    ");
  EXPECT_EQ(text(info.member, static_cast<size_t>(info.member_length)), "ATTRS");
  EXPECT_EQ(text(info.label, static_cast<size_t>(info.label_length)), "Quarter's sales");
  ASSERT_EQ(xoinfo(ds, ds_info::observations, &info), 0);
  EXPECT_EQ(info.value, 0);
  ASSERT_EQ(xoinfo(ds, ds_info::record_length, &info), 0);
  EXPECT_EQ(info.value, 8 + 8 + 4 + 8);
  EXPECT_EQ(xoinfo(ds, 4711, &info), ds_st::bad_request);

  for (int i = 0; i < 4; ++i) {
    VariableDescriptor d;
    ASSERT_EQ(xvname(ds, i + 1, &d), 0);
    const Var& v = kVars[i];
    EXPECT_EQ(d.number, i + 1);
    EXPECT_EQ(text(d.name, static_cast<size_t>(d.name_length)), v.name);  // the case is kept
    EXPECT_EQ(d.type, v.type);
    EXPECT_EQ(d.length, v.length);
    EXPECT_EQ(d.character_length, v.type == ds_type::character ? v.length : 0);
    EXPECT_EQ(text(d.label, static_cast<size_t>(d.label_length)), v.label);
    EXPECT_EQ(text(d.format, static_cast<size_t>(d.format_length)), v.format);
    EXPECT_EQ(d.format_width, v.format_width);
    EXPECT_EQ(d.format_decimals, v.format_decimals);
    EXPECT_EQ(text(d.informat, static_cast<size_t>(d.informat_length)), v.informat);
  }
  VariableDescriptor d;
  EXPECT_EQ(xvname(ds, 5, &d), ds_st::no_variable);
  int32_t number = 0;
  EXPECT_EQ(xvfind(ds, "amount  ", 8, &number), 0);  // any case, trailing blanks
  EXPECT_EQ(number, 2);
  EXPECT_EQ(xvfind(ds, "AMOUNT'--", 9, &number), ds_st::no_variable);
  EXPECT_EQ(xoclose(ds, 0), 0);
}

TEST_F(DataSetTest, BadDescriptorsAreRefusedAndTheRestStillWorks) {
  struct Case {
    const char* what;
    Var var;
    int32_t slot_length;
    Status expected;
  };
  const std::string long_name(33, 'N'), long_label(257, 'L');
  const Case cases[] = {
      {"quote in name", {"A'); DROP TABLE variables;--", ds_type::numeric, 8}, 8, ds_st::bad_variable},
      {"leading digit", {"1X", ds_type::numeric, 8}, 8, ds_st::bad_variable},
      {"name too long", {long_name.c_str(), ds_type::numeric, 8}, 8, ds_st::bad_variable},
      {"no name", {"   ", ds_type::numeric, 8}, 8, ds_st::bad_variable},
      {"no type", {"X", 3, 8}, 8, ds_st::bad_variable},
      {"numeric length 1", {"X", ds_type::numeric, 1}, 8, ds_st::bad_variable},
      {"numeric length 9", {"X", ds_type::numeric, 9}, 8, ds_st::bad_variable},
      {"character length 0", {"X", ds_type::character, 0}, 8, ds_st::bad_variable},
      {"character too long", {"X", ds_type::character, 32768}, 8, ds_st::bad_variable},
      {"label too long", {"X", ds_type::numeric, 8, long_label.c_str()}, 8, ds_st::bad_variable},
      {"$ format on a number", {"X", ds_type::numeric, 8, "", "$CHAR"}, 8, ds_st::bad_variable},
      {"numeric format on text", {"X", ds_type::character, 8, "", "BEST"}, 8, ds_st::bad_variable},
      {"format with a quote", {"X", ds_type::numeric, 8, "", "BE'ST"}, 8, ds_st::bad_variable},
      {"numeric slot too short", {"X", ds_type::numeric, 8}, 4, ds_st::bad_request},
      {"same name, other case", {"keep", ds_type::numeric, 8}, 8, ds_st::duplicate},
  };
  MemberDescriptor m = member("QUVUSER", "checked");
  double keep = 7.0, other = 0;
  DsHandle ds = open(m, ds_open::output), t = 0;
  ASSERT_EQ(xvputi(ds, 2, 0, &t), 0);
  VariableDescriptor d = descriptor_of({"KEEP", ds_type::numeric, 8});
  EXPECT_EQ(xoadd(ds), ds_st::bad_order);  // the definitions have not ended
  ASSERT_EQ(xvputd(t, &d, 0, &keep, 8), 0);
  for (const Case& c : cases) {
    d = descriptor_of(c.var);
    EXPECT_EQ(xvputd(t, &d, 0, &other, c.slot_length), c.expected) << c.what;
  }
  d = descriptor_of({"X", ds_type::numeric, 8});
  d.name_length = -1;
  EXPECT_EQ(xvputd(t, &d, 0, &other, 8), ds_st::bad_variable);
  d = descriptor_of({"SECOND", ds_type::numeric, 8});
  ASSERT_EQ(xvputd(t, &d, 0, &other, 8), 0);
  d = descriptor_of({"THIRD", ds_type::numeric, 8});
  EXPECT_EQ(xvputd(t, &d, 0, &other, 8), ds_st::too_many);  // two were announced
  ASSERT_EQ(xvpute(t), 0);
  EXPECT_EQ(xvpute(t), ds_st::bad_order);
  EXPECT_EQ(xvputd(t, &d, 0, &other, 8), ds_st::bad_order);
  ASSERT_EQ(xyvput(t, 0), 0);
  ASSERT_EQ(xoadd(ds), 0);
  EXPECT_EQ(xvgeti(ds, 1, 0, &t), ds_st::bad_order);  // no reading while writing
  EXPECT_EQ(xoget(ds), ds_st::bad_order);
  ASSERT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(xvputt(t), ds_st::bad_handle);  // the close ended the transfer
  EXPECT_EQ(xoadd(ds), ds_st::bad_handle);

  ds = open(m, ds_open::input);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(ds, ds_info::variables, &info), 0);
  EXPECT_EQ(info.value, 2);
  DsHandle reader = 0;
  ASSERT_EQ(xvgeti(ds, 1, 0, &reader), 0);
  EXPECT_EQ(xvputd(reader, &d, 0, &other, 8), ds_st::bad_order);  // a reader is no transfer
  ASSERT_EQ(xvname(ds, 1, &d), 0);
  double got = 0;
  ASSERT_EQ(xvgetd(reader, &d, 0, &got, 8), 0);
  ASSERT_EQ(xvgete(reader), 0);
  EXPECT_EQ(xyvget(reader, 0), ds_st::bad_order);  // nothing read yet
  ASSERT_EQ(xoget(ds), 0);
  ASSERT_EQ(xyvget(reader, 0), 0);
  EXPECT_EQ(got, 7.0);
  EXPECT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(xoget(ds), ds_st::bad_handle);
}

TEST_F(DataSetTest, NamesAreCheckedAndTextsCannotReachSql) {
  MemberDescriptor m{};
  EXPECT_EQ(host_member_descriptor("QUVUSER", "x'; DROP TABLE observations;--", "DATA", &m), lib_st::bad_name);
  m = member("QUVUSER", "quoted");
  std::memcpy(m.type, "ITEMSTOR", 8);
  Status s;
  open(m, ds_open::output, &s);
  EXPECT_EQ(s, ds_st::bad_request);    // a data set is a member of type DATA only
  std::memcpy(m.type, "        ", 8);  // a blank type means DATA

  const char* hostile = "'); DROP TABLE observations; --\"";
  DsHandle ds = open(m, ds_open::output), t = 0;
  ASSERT_EQ(host_dataset_label(ds, hostile), 0);
  ASSERT_EQ(xvputi(ds, 1, 0, &t), 0);
  char value[40] = {};
  std::strcpy(value, hostile);
  VariableDescriptor d = descriptor_of({"V", ds_type::character, 40, hostile, "$CHAR", 40});
  ASSERT_EQ(xvputd(t, &d, 0, value, 40), 0);
  ASSERT_EQ(xvpute(t), 0);
  ASSERT_EQ(xyvput(t, 0), 0);
  ASSERT_EQ(xoadd(ds), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);

  ds = open(m, ds_open::input);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(ds, ds_info::names, &info), 0);
  EXPECT_EQ(text(info.label, static_cast<size_t>(info.label_length)), hostile);
  ASSERT_EQ(xvname(ds, 1, &d), 0);
  EXPECT_EQ(text(d.label, static_cast<size_t>(d.label_length)), hostile);
  DsHandle reader = 0;
  char got[40];
  ASSERT_EQ(xvgeti(ds, 1, 0, &reader), 0);
  ASSERT_EQ(xvgetd(reader, &d, 0, got, 40), 0);
  ASSERT_EQ(xvgete(reader), 0);
  ASSERT_EQ(xoget(ds), 0);
  ASSERT_EQ(xyvget(reader, 0), 0);
  EXPECT_EQ(std::memcmp(got, value, 40), 0);
  EXPECT_EQ(xoclose(ds, 0), 0);
}

TEST_F(DataSetTest, ANewVersionAppearsOnlyAtTheClose) {
  MemberDescriptor m = member("QUVUSER", "versions");
  ASSERT_EQ(write_rows(m, {row("OLD", 1, "", 0), row("OLD", 2, "", 0)}), 0);

  // A reader keeps the version it opened while a writer replaces it.
  DsHandle reader_ds = open(m, ds_open::input);
  DsHandle writer = open(m, ds_open::output);
  Status s;
  open(m, ds_open::output, &s);
  EXPECT_EQ(s, ds_st::in_use);         // one writer of a member at a time
  EXPECT_EQ(read_rows(m).size(), 2u);  // the previous version until the close
  ASSERT_EQ(xoclose(writer, 0), 0);    // a new version without variables or rows
  ASSERT_EQ(xoget(reader_ds), 0);
  ASSERT_EQ(xoget(reader_ds), 0);
  EXPECT_EQ(xoget(reader_ds), ds_st::end);
  EXPECT_EQ(xoclose(reader_ds, 0), 0);
  DsHandle ds = open(m, ds_open::input);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(ds, ds_info::variables, &info), 0);
  EXPECT_EQ(info.value, 0);
  EXPECT_EQ(xoclose(ds, 0), 0);

  // An abandoned write leaves the version before it.
  ASSERT_EQ(write_rows(m, {row("KEPT", 1, "", 0)}), 0);
  ASSERT_EQ(write_rows(m, {row("GONE", 1, "", 0)}, ds_close::discard), 0);
  std::vector<Record> rows = read_rows(m);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(text(rows[0].code, 4), "KEPT");
  EXPECT_EQ(files_in("user"), std::vector<fs::path>{"versions.ydat"});  // no private file left

  open(member("QUVHELP", "shipped"), ds_open::output, &s);
  EXPECT_EQ(s, ds_st::not_writable);
}

TEST_F(DataSetTest, FilesThatAreNoDataSetsAreUnreadable) {
  fs::create_directories(root_ / "user");
  std::ofstream(root_ / "user" / "junk.ydat") << "not a database at all, but long enough to look at";
  Status s;
  open(member("QUVUSER", "junk"), ds_open::input, &s);
  EXPECT_EQ(s, ds_st::unreadable);
  // An item store under a data set's name is a database of another kind.
  EXPECT_EQ(xysclos(open_store("QUVUSER.STORE", is_access::update), 0), 0);
  fs::rename(root_ / "user" / "store.yis", root_ / "user" / "store.ydat");
  open(member("QUVUSER", "store"), ds_open::input, &s);
  EXPECT_EQ(s, ds_st::unreadable);
}

// A writer killed in the middle of its data set leaves the previous version
// (or no data set), and the next writer clears away what it left.
class DataSetCrashTest : public DataSetTest {
 protected:
  // Opens a data set for writing and appends many observations, leaving it open.
  static bool write_many(const MemberDescriptor& m) {
    DsHandle ds = 0, t = 0;
    char text[1000];
    std::memset(text, 'n', sizeof text);
    VariableDescriptor d = descriptor_of({"T", ds_type::character, 1000});
    if (xoopen(&ds, &m, ds_open::output) != 0 || xvputi(ds, 1, 0, &t) != 0 || xvputd(t, &d, 0, text, 1000) != 0 ||
        xvpute(t) != 0 || xyvput(t, 0) != 0)
      return false;
    for (int i = 0; i < 5000; ++i)  // about 5 MB: more than the page cache holds
      if (xoadd(ds) != 0) return false;
    return true;
  }
};

TEST_F(DataSetCrashTest, AKilledWriterLeavesThePreviousVersionOrNothing) {
  MemberDescriptor old_one = member("QUVUSER", "old"), new_one = member("QUVUSER", "new");
  ASSERT_EQ(write_rows(old_one, {row("OLD", 1, "", 0)}), 0);
  kill_while_writing([&] { return write_many(old_one) && write_many(new_one); });

  std::vector<Record> rows = read_rows(old_one);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(text(rows[0].code, 3), "OLD");
  EXPECT_EQ(xdfxst2(&new_one), lib_st::member_absent);
  EXPECT_EQ(files_in("user").size(), 3u);  // the old member and the writer's two private files

  ASSERT_EQ(write_rows(new_one, {row("NEW", 1, "", 0)}), 0);
  ASSERT_EQ(write_rows(old_one, {row("NEWER", 1, "", 0)}), 0);
  std::vector<fs::path> files = files_in("user");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{"new.ydat", "old.ydat"}));
  EXPECT_EQ(text(read_rows(old_one).at(0).code, 5), "NEWER");
}
// A writer that puts new versions in place over and over, killed many times
// at random: each time the data set holds one whole version, never rows of two.
TEST_F(DataSetCrashTest, KilledWhilePuttingVersionsInPlaceLeavesOneWholeVersion) {
  MemberDescriptor m = member("QUVUSER", "versions");
  constexpr size_t kRows = 3000;
  double seen = 0;
  testing_support::kill_during_commits(
      25, 60,
      [&](int64_t first) {
        for (int64_t g = first;; ++g)
          if (write_rows(m, std::vector<Record>(kRows, row("V", static_cast<double>(g), "", 0))) != 0) return;
      },
      [&](int round) {
        if (xdfxst2(&m) == lib_st::member_absent) {
          EXPECT_EQ(seen, 0) << "round " << round << ": a version put in place before has gone";
          return;
        }
        std::vector<Record> rows = read_rows(m);
        ASSERT_EQ(rows.size(), kRows) << "round " << round;
        for (const Record& r : rows) ASSERT_EQ(r.amount, rows[0].amount) << "round " << round << ": rows of two versions";
        double g = rows[0].amount;
        EXPECT_TRUE(g == seen || (g >= static_cast<double>(testing_support::first_generation(round)) &&
                                  g < static_cast<double>(testing_support::first_generation(round + 1))))
            << "round " << round;
        seen = g;
      });
}
}  // namespace
