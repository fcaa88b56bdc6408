// The format control data set: the rows written for a loaded format, the
// statement submitted for it, and names that must never reach a statement.
#include "yol/formats/format_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/yol/formats/format_fixture.h"
#include "host/core/narrowing.h"
#include "host/stores/datasets.h"

using namespace testing_support;

namespace {

// The character variables of one observation that the tests look at.
struct Row {
  std::string fmtname, start, end, label, type, sexcl, eexcl, hlo;
};

std::vector<Row> rows_of(const char* library, const char* member) {
  MemberDescriptor m;
  EXPECT_EQ(host_member_descriptor(library, member, "DATA", &m), 0);
  DsHandle ds = 0, reader = 0;
  EXPECT_EQ(xoopen(&ds, &m, ds_open::input), 0);
  struct Slot {
    const char* name;
    std::string Row::*field;
    char buffer[40];
    int32_t length;
  } slots[] = {{"FMTNAME", &Row::fmtname, {}, 32}, {"START", &Row::start, {}, 16}, {"END", &Row::end, {}, 16},
               {"LABEL", &Row::label, {}, 40},     {"TYPE", &Row::type, {}, 1},    {"SEXCL", &Row::sexcl, {}, 1},
               {"EEXCL", &Row::eexcl, {}, 1},      {"HLO", &Row::hlo, {}, 11}};
  EXPECT_EQ(xvgeti(ds, 8, 0, &reader), 0);
  for (Slot& s : slots) {
    VariableDescriptor d;
    xvnamei(&d);
    EXPECT_EQ(xvfind(ds, s.name, static_cast<int32_t>(std::strlen(s.name)), &d.number), 0) << s.name;
    EXPECT_EQ(xvgetd(reader, &d, 0, s.buffer, s.length), 0);
  }
  EXPECT_EQ(xvgete(reader), 0);
  std::vector<Row> rows;
  while (xoget(ds) == 0) {
    EXPECT_EQ(xyvget(reader, 0), 0);
    Row r;
    for (Slot& s : slots) r.*(s.field) = std::string(s.buffer, static_cast<size_t>(s.length));
    rows.push_back(r);
  }
  xvgett(reader);
  xoclose(ds, 0);
  return rows;
}

bool data_set_exists(std::string_view library, std::string_view member) {
  MemberDescriptor m;
  return host_member_descriptor(library, member, "DATA", &m) == 0 && xdfxst2(&m) == 0;
}

class FormatControl : public FormatSession {
 protected:
  void SetUp() override {
    FormatSession::SetUp();
    stream_ = make("yol", "format");  // the methods belong to every user-format object
  }
  void TearDown() override {
    host_delete(stream_);
    FormatSession::TearDown();
  }
  CntlinRecord* open(std::string_view library, std::string_view member) {
    AttributeItem items[3] = {item_text(attr::positional, library), item_text(attr::positional, member), item_of(attr::positional, ty::v64)};
    EXPECT_EQ(send(stream_, sel::open_cntlin, items), 0);
    return static_cast<CntlinRecord*>(items[2].v.ptr);
  }
  Status call(int32_t selector, std::vector<AttributeItem> items = {}) {
    return wobmth(stream_, nullptr, selector, size32(items.size()), items.data());
  }
  // One row per range of the loaded format, as the calling order says.
  void write_rows(CntlinRecord* record) {
    AttributeItem range = item_of(kRangeItem, ty::v64);
    range.v.ptr = nullptr;
    for (int32_t first = 1; send(stream_, sel::next, range) == 0; first = 0) {
      AttributeItem map[3] = {item_of(attr::positional, ty::v64), item_of(attr::positional, ty::v64), item_i32(attr::positional, first)};
      map[0].v.ptr = range.v.ptr;
      map[1].v.ptr = record;
      ASSERT_EQ(call(sel::export_map, {map[0], map[1], map[2]}), 0);
      ASSERT_EQ(call(sel::write_cntlin), 0);
    }
  }
  Object* stream_ = nullptr;
};

TEST_F(FormatControl, RowsOfAnInformatAreSubmittedAndRebuildIt) {
  // A numeric informat, multilabel: a range that excludes its start with a
  // numeric label, and an OTHER label that is a format.
  CatalogEntry e{entry_header(20, 0x03), {}, format_label("COMMA", 10, 2).b};
  e.ranges.push_back(EntryRecord{}.byte(1).byte(0x04).dbl(0).dbl(5).byte(5).byte(0).dbl(42));
  write_catalog_entry("WORK", "RATE", "INFMT   ", e);
  Object* original = make("yol", "format");
  ASSERT_EQ(load(original, "@rate"), 0);
  const std::vector<SeenRange> before = ranges_of(original);
  host_delete(original);

  ASSERT_EQ(load(stream_, "@rate"), 0);
  CntlinRecord* record = open("WORK", "CTL");
  ASSERT_NE(record, nullptr);
  write_rows(record);
  ASSERT_EQ(call(sel::close_cntlin), 0);

  const std::vector<Row> rows = rows_of("WORK", "CTL");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].fmtname, "rate" + std::string(28, ' '));
  EXPECT_EQ(rows[0].type, "I");
  EXPECT_EQ(rows[0].hlo, "MI         ");  // format letter, then the numeric informat range
  EXPECT_EQ(rows[0].start, "0" + std::string(15, ' '));
  EXPECT_EQ(rows[0].label, std::string(38, ' ') + "42");  // numbers are right-aligned
  EXPECT_EQ(rows[0].sexcl + rows[0].eexcl, "YN");
  EXPECT_EQ(rows[1].hlo, "MOF        ");  // OTHER, then the format label
  EXPECT_EQ(rows[1].start, "OTHER" + std::string(11, ' '));
  EXPECT_EQ(rows[1].label, "COMMA10.2" + std::string(31, ' '));
  EXPECT_EQ(rows[1].type, "I");  // kept from the first row

  ASSERT_EQ(call(sel::submit_cntlin), 0) << log_;
  EXPECT_EQ(submitted(), std::vector<std::string>{"PROC FORMAT CNTLIN=WORK.CTL"});
  EXPECT_FALSE(data_set_exists("WORK", "CTL"));
  Object* rebuilt = make("yol", "format");
  ASSERT_EQ(load(rebuilt, "@RATE"), 0);
  EXPECT_EQ(ranges_of(rebuilt), before);
  host_delete(rebuilt);
}

TEST_F(FormatControl, AFailedProcedureIsReportedAndItsDataSetStillRemoved) {
  CntlinRecord* record = open("", "");  // WORK, and a name of its own
  ASSERT_NE(record, nullptr);
  std::memcpy(record->fmtname, "BAD", 3);
  std::memcpy(record->start, "1", 1);
  record->type = 'X';  // no kind of format
  ASSERT_EQ(call(sel::write_cntlin), 0);
  ASSERT_EQ(call(sel::close_cntlin), 0);
  EXPECT_EQ(call(sel::submit_cntlin), cntlin_st::procedure_failed);
  ASSERT_EQ(submitted().size(), 1u);
  const std::string member = submitted()[0].substr(std::strlen("PROC FORMAT CNTLIN=WORK."));
  EXPECT_FALSE(data_set_exists("WORK", member)) << member;
  EXPECT_NE(log_.find("ERROR: Format control data set WORK." + member + ", row 1: TYPE"), std::string::npos) << log_;
  EXPECT_EQ(call(sel::submit_cntlin), st::make(0x80008021u));  // nothing left to submit
}

TEST_F(FormatControl, NamesThatBreakTheRulesAreNeverSubmitted) {
  const struct {
    const char* library;
    std::string member;
  } cases[] = {
      {"WORK", "X; PROC PRINT; RUN"},
      {"WORK;", "X"},
      {"WORK", "A B"},
      {"", "X"},
      {"TOOLONGLIB", "X"},
      {"1LIB", "X"},
      {"WORK", "X'"},
      {"WORK", std::string(33, 'M')},
      {"WORK", ""},
      {"WO\nRK", "X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(sel::submit_cntlin,
                   {item_text(attr::library, c.library), item_text(attr::member, c.member)}),
              lib_st::bad_name)
        << c.library << "." << c.member;
  }
  EXPECT_TRUE(submitted().empty());
  EXPECT_NE(log_.find("ERROR: The format control data set WO?RK.X is not a valid library and member name"),
            std::string::npos)
      << log_;

  // The host runs nothing but the one step either.
  int32_t completion = 0;
  for (const char* text : {"PROC FORMAT CNTLIN=WORK.X; PROC PRINT; RUN;", "PROC FORMAT CNTLIN=WORK.X(drop=a)",
                           "PROC FORMAT LIB=WORK CNTLIN=X", "PROC FORMAT CNTLIN='x'"}) {
    EXPECT_EQ(host_run_submitted(text, &completion), fproc_st::refused) << text;
    EXPECT_EQ(completion, fproc_completion::error);
  }

  // Valid names, also through a continued item list, are submitted as they
  // are named; a data set that does not exist fails the procedure.
  AttributeItem named[2] = {item_text(attr::library, "work"), item_text(attr::member, "none")};
  EXPECT_EQ(call(sel::submit_cntlin, {item_list(kContinueList, named, 2)}), cntlin_st::procedure_failed);
  EXPECT_EQ(submitted(), std::vector<std::string>{"PROC FORMAT CNTLIN=WORK.NONE"});
}

}  // namespace
