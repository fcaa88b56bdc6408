// The document data engine as a program uses it: two tables of the self-test
// stored in a document (twins, both named Test1), the directory assigned with
// LIBNAME ... QUVEDOC, and, inside the run, the host's library and data-set
// calls on that library: the directory lists the name once, DOC_SEQNO picks a
// twin, rows read back as the self-test made them, and labels, renames and
// deletes go to the document, which SQLite still finds whole.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/step.h"
#include "cli/statement_table.h"
#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/core/faults.h"
#include "host/formats/format_values.h"
#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "tests/support/program_run.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace {

constexpr char kStore[] = R"(libname out '.';
options nodate;
YOL DOCUMENT NAME=out.doc1;
proc yoltest;
  case yoltable2 yoltable3;
run;
YOL DOCUMENT CLOSE;
libname s quvedoc '\out.doc1\YOLTEST#1';
)";

MemberDescriptor data(const char* library, const char* member, const char* type = "DATA") {
  MemberDescriptor m{};
  EXPECT_EQ(host_member_descriptor(library, member, type, &m), 0);
  return m;
}

std::vector<std::string> members(const char* library) {
  std::vector<std::string> names;
  xdname2(library, "DATA", &names);
  return names;
}

// Every observation of a data set opened with the options, each value as
// text ("." for a missing number); the status of the open or of the end.
struct Read {
  Status status = 0;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::string label;
};
Read read_all(const char* library, const char* member, const char* options = "") {
  Read r;
  const MemberDescriptor m = data(library, member);
  DsHandle ds = 0;
  if (failed(r.status = host_dataset_open_options(&ds, &m, ds_open::input, options))) return r;
  DataSetInfo info;
  xoinfo(ds, ds_info::names, &info);
  r.label.assign(info.label ? info.label : "", size_t(info.label_length));
  xoinfo(ds, ds_info::variables, &info);
  const int32_t count = int32_t(info.value);
  std::vector<VariableDescriptor> vars(static_cast<size_t>(count));
  std::vector<std::vector<char>> slots(static_cast<size_t>(count));
  DsHandle reader = 0;
  xvgeti(ds, count, 0, &reader);
  for (int32_t i = 0; i < count; ++i) {
    xvname(ds, i + 1, &vars[size_t(i)]);
    r.names.emplace_back(vars[size_t(i)].name, size_t(vars[size_t(i)].name_length));
    slots[size_t(i)].assign(size_t(std::max(vars[size_t(i)].length, 8)), 0);
    xvgetd(reader, &vars[size_t(i)], 0, slots[size_t(i)].data(), int32_t(slots[size_t(i)].size()));
  }
  xvgete(reader);
  while ((r.status = xoget(ds)) == 0) {
    xyvget(reader, 0);
    std::vector<std::string> row;
    for (int32_t i = 0; i < count; ++i) {
      const auto& slot = slots[size_t(i)];
      if (vars[size_t(i)].type == ds_type::character) {
        row.emplace_back(slot.data(), size_t(vars[size_t(i)].length));
        continue;
      }
      double v = 0;
      std::memcpy(&v, slot.data(), 8);
      row.push_back(std::isnan(v) ? "." : std::to_string(static_cast<long long>(v)));
    }
    r.rows.push_back(row);
  }
  xoclose(ds, 0);
  return r;
}

// The open request of the member TEST1.
EngineOpen test1() {
  EngineOpen open;
  std::memset(open.member.name, ' ', sizeof open.member.name);
  std::memcpy(open.member.name, "TEST1", 5);
  open.member.length = 5;
  std::memcpy(open.member.type, "DATA    ", 8);
  return open;
}

class EngineProgram : public testing_support::ProgramRun {
 protected:
  // Runs the store program and then `more`, whose CHECK statements run `probe`.
  int32_t run_stored(const std::string& more, std::function<void()> probe = {}) {
    return run(std::string(kStore) + more, std::move(probe));
  }
  std::string integrity() const {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2((dir_ / "doc1.yis").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        answer = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return answer;
  }
};

TEST_F(EngineProgram, TwinsAreListedOnceAndDocSeqnoPicksOne) {
  bool probed = false;
  EXPECT_EQ(run_stored("CHECK;\n", [&] {
              probed = true;
              EXPECT_EQ(members("S"), std::vector<std::string>{"TEST1"});
              // Size and modification come only when the listing asks for them.
              for (const bool extended : {true, false}) {
                const EngineLibrary* e = host_engine_library("S");
                void* dir = nullptr;
                ASSERT_EQ(e->vector->ydedopn(e->library, extended ? engine_flag::extended : 0, &dir), 0);
                EngineDirEntry entry{};
                EXPECT_EQ(e->vector->ydedrd(dir, &entry), 0);
                EXPECT_EQ(entry.size > 0 && entry.modified > 0, extended);
                EXPECT_EQ(e->vector->ydedrd(dir, &entry), eng_st::end);
                EXPECT_EQ(e->vector->ydedcls(dir), 0);
              }
              const Read first = read_all("S", "Test1"), one = read_all("S", "Test1", "DOC_SEQNO=1"),
                         two = read_all("S", "Test1", "doc_seqno=2");
              EXPECT_EQ(first.status, ds_st::end);
              EXPECT_EQ(first.names, (std::vector<std::string>{"_DBL_", "_SHT_", "_INT_", "_LNG_"}));
              const std::vector<std::vector<std::string>> rows = {
                  {".", "666", "1", "3"}, {"2", "3", "99", "666"}, {"3", "12", "6", "5"}, {"-123456789", "-3", "7", "6"}};
              EXPECT_EQ(first.rows, rows);
              EXPECT_EQ(one.rows, rows);
              EXPECT_EQ(two.names, std::vector<std::string>{"_DBL_"});
              EXPECT_EQ(two.rows.size(), 7u);
              // Bad values of the option, a copy that is not there, a member that is not.
              EXPECT_EQ(read_all("S", "Test1", "DOC_SEQNO=0").status, eng_st::bad_option);
              EXPECT_EQ(read_all("S", "Test1", "DOC_SEQNO").status, eng_st::bad_option);
              EXPECT_EQ(read_all("S", "Test1", "DOC_SEQNO=3").status, eng_st::no_member);
              EXPECT_EQ(read_all("S", "Nothing").status, eng_st::no_member);
              EXPECT_EQ(read_all("S", "Test1", "OBS=2").status, ds_st::bad_request);
              // A second library on the same directory: a warning, and both read.
              std::string other;
              EXPECT_EQ(xhlasn2("T", "QUVEDOC", "\\out.doc1\\YOLTEST#1", engine_flag::read_only, &other),
                        eng_st::shared_directory);
              EXPECT_EQ(other, "S");
              EXPECT_EQ(read_all("T", "Test1").rows, rows);
              EXPECT_EQ(read_all("S", "Test1").rows, rows);
              EXPECT_EQ(host_datasets_open_handles(), 0);
            }),
            0)
      << log_;
  EXPECT_TRUE(probed);
}

TEST_F(EngineProgram, TheEndOfTheRowsIsAnsweredAgainAndAgain) {
  EXPECT_EQ(run_stored("CHECK;\n", [] {
              const EngineLibrary* e = host_engine_library("S");
              ASSERT_NE(e, nullptr);
              EngineOpen open = test1();
              ASSERT_EQ(e->vector->yoeopen(e->library, &open), 0);
              const uint8_t* row = nullptr;
              for (int i = 0; i < 4; ++i) EXPECT_EQ(e->vector->yoeget(open.handle, engine_get::next, &row), 0);
              EXPECT_EQ(e->vector->yoeget(open.handle, engine_get::current, &row), 0);
              for (int32_t code : {engine_get::next, engine_get::current, engine_get::next_too, engine_get::current})
                EXPECT_EQ(e->vector->yoeget(open.handle, code, &row), eng_st::end) << code;
              EXPECT_EQ(e->vector->yoeget(open.handle, 5, &row), eng_st::bad_mode);
              EXPECT_EQ(e->vector->yoeget(open.handle, engine_get::first, &row), 0);  // reset, then the first
              EXPECT_EQ(e->vector->yoepnt(open.handle, 2), eng_st::bad_mode);
              EngineInfo info;
              EXPECT_EQ(e->vector->yoeinfo(open.handle, 99, &info), eng_st::bad_code);
              EXPECT_EQ(e->vector->yoeclos(open.handle), 0);
            }),
            0)
      << log_;
}

TEST_F(EngineProgram, LabelsRenamesAndDeletesGoToTheDocument) {
  EXPECT_EQ(run_stored("CHECK;\n", [] {
              const MemberDescriptor test1 = data("S", "Test1"), renamed = data("S", "Renamed");
              // Only data members: a member of another type is not there, and nothing goes.
              const MemberDescriptor store = data("S", "Test1", "ITEMSTOR");
              EXPECT_EQ(xddel2(&store), lib_st::member_absent);
              EXPECT_EQ(xdfxst2(&test1), 0);
              EXPECT_EQ(host_member_label(&test1, "The first table"), 0);
              EXPECT_EQ(read_all("S", "Test1").label, "The first table");
              ASSERT_EQ(xdren2(&test1, &renamed), 0);
              // The second twin is now the lowest copy of Test1: both names are listed.
              EXPECT_EQ(members("S"), (std::vector<std::string>{"RENAMED", "TEST1"}));
              EXPECT_EQ(read_all("S", "Test1").names, std::vector<std::string>{"_DBL_"});
              ASSERT_EQ(xddel2(&renamed), 0);
              EXPECT_EQ(members("S"), std::vector<std::string>{"TEST1"});
              EXPECT_EQ(xdfxst2(&renamed), lib_st::member_absent);
              // A read-only library changes nothing.
              ASSERT_EQ(xhlasn2("R", "QUVEDOC", "\\out.doc1\\YOLTEST#1", engine_flag::read_only),
                        eng_st::shared_directory);
              const MemberDescriptor kept = data("R", "Test1");
              EXPECT_EQ(xddel2(&kept), eng_st::not_writable);
              EXPECT_EQ(members("R"), std::vector<std::string>{"TEST1"});
            }),
            0)
      << log_;
  EXPECT_EQ(integrity(), "ok");
}

TEST_F(EngineProgram, AMemberWhoseEntryWentIsDeadAfterALabel) {
  // The label cannot be made on an entry that went: the document says so.
  run_stored("CHECK;\n", [] {
              const EngineLibrary* e = host_engine_library("S");
              ASSERT_NE(e, nullptr);
              EngineOpen open = test1();
              ASSERT_EQ(e->vector->yoeopen(e->library, &open), 0);
              // The entry goes under the open member.
              ASSERT_EQ(xhlasn2("T", "QUVEDOC", "\\out.doc1\\YOLTEST#1", 0), eng_st::shared_directory);
              const MemberDescriptor test1 = data("T", "Test1");
              ASSERT_EQ(xddel2(&test1), 0);
              EngineInfo label;
              label.text = "Too late";
              EXPECT_EQ(e->vector->yoeinfo(open.handle, engine_info::set_label, &label), eng_st::no_member);
              const uint8_t* row = nullptr;
              EXPECT_EQ(e->vector->yoeget(open.handle, engine_get::next, &row), eng_st::no_member);
              EXPECT_EQ(row, nullptr);
              EXPECT_EQ(e->vector->yoeropn(open.handle), eng_st::no_member);
              EXPECT_EQ(e->vector->yoeclos(open.handle), 0);
            });
  EXPECT_NE(log_.find("path \\YOLTEST#1\\Test1#1 names no entry"), std::string::npos) << log_;
}

// Rows are read under the document's lock, and a change made to the document
// between two rows sends the reader back to the entry: a label leaves it
// readable, a rename or a delete ends it with 0x80403809 and no row.
TEST_F(EngineProgram, AChangeBetweenRowsIsSeenBeforeTheNextRow) {
  const struct {
    const char* change;
    Status next;
  } cases[] = {{"label", 0}, {"rename", eng_st::no_member}, {"delete", eng_st::no_member}};
  for (const auto& c : cases) {
    // The entry that went is named in the log, an error of the run.
    bool probed = false;
    run_stored("CHECK;\n", [&] {
                probed = true;
                const EngineLibrary* e = host_engine_library("S");
                ASSERT_NE(e, nullptr);
                EngineOpen open = test1();
                ASSERT_EQ(e->vector->yoeopen(e->library, &open), 0);
                const uint8_t* row = nullptr;
                ASSERT_EQ(e->vector->yoeget(open.handle, engine_get::next, &row), 0);
                ASSERT_EQ(xhlasn2("T", "QUVEDOC", "\\out.doc1\\YOLTEST#1", 0), eng_st::shared_directory);
                const MemberDescriptor test1 = data("T", "Test1"), other = data("T", "Other");
                const std::string change = c.change;
                const Status made = change == "label"    ? host_member_label(&test1, "Relabelled")
                                    : change == "rename" ? xdren2(&test1, &other)
                                                         : xddel2(&test1);
                EXPECT_EQ(made, 0) << c.change;
                EXPECT_EQ(e->vector->yoeget(open.handle, engine_get::next, &row), c.next) << c.change;
                EXPECT_EQ(row != nullptr, c.next == 0) << c.change;
                EXPECT_EQ(e->vector->yoeclos(open.handle), 0);
                xhldas2("T");
              });
    EXPECT_TRUE(probed) << c.change << log_;
  }
}

TEST_F(EngineProgram, AssignmentsThatFailSayWhyAndAssignNothing) {
  const struct {
    const char* physical;
    Status status;
  } cases[] = {
      {"out.doc1\\YOLTEST#1", eng_st::bad_physical},     // no leading "\"
      {"\\out.doc1", eng_st::bad_physical},              // no second "\"
      {"\\nolib.doc1\\YOLTEST#1", eng_st::bad_physical}, // a library that is not assigned
      {"\\/etc.passwd\\x", eng_st::bad_physical},        // never a file path
      {"\\out.doc1\\YOLTEST#1\\Test1", eng_st::no_directory},
      {"\\out.doc1\\Nowhere", eng_st::no_directory},
      {"\\out.nodoc\\YOLTEST#1", eng_st::no_directory},
      {"\\out.doc1\\", 0},
  };
  EXPECT_EQ(run_stored("CHECK;\n", [&] {
              for (const auto& c : cases) {
                EXPECT_EQ(xhlasn2("B", "QUVEDOC", c.physical, 0), c.status) << c.physical;
                EXPECT_EQ(host_engine_library("B") != nullptr, !failed(c.status)) << c.physical;
                host_library_deassign("B");
              }
              EngineLibraryInfo info;
              ASSERT_EQ(host_engine_library_info("S", &info), 0);
              EXPECT_EQ(info.value[0].size(), 18u) << info.value[0];  // the directory's creation: ddMMMyyyy:hh:mm:ss
            }),
            0)
      << log_;
}

// The engine shares the document another holder has open (a graph's road
// holds the document while its summaries assign libraries on it). An
// assignment that fails at any pool allocation or store write lets go of
// its own hold only: the other holder's document lives on, and the same
// assignment then gets through.
TEST_F(EngineProgram, AFailedAssignmentLeavesASharedDocumentToItsHolder) {
  // The injected failures are logged as errors: the run's count is not the test.
  bool probed = false;
  run_stored("CHECK;\n", [&] {
              probed = true;
              ASSERT_EQ(xhldas2("S"), 0);  // the holder below and the engine are the document's only ones
              Object* held = nullptr;
              const AttributeItem name[] = {item_text(attr::name, "OUT.DOC1"), item_i32(attr::access, 0)};
              ASSERT_EQ(host_new_inst("yol", "document", &held, nullptr, 2, name), 0);
              int64_t failures = 0;
              for (faults::Site site : {faults::Site::pool_allocation, faults::Site::store_write}) {
                for (int64_t n = 1; n < 5000; ++n) {
                  faults::fail_nth(site, n);
                  const Status s = xhlasn2("F", "QUVEDOC", "\\out.doc1\\YOLTEST#1", engine_flag::read_only);
                  const bool fired = faults::fired(site);
                  faults::reset();
                  xhldas2("F");
                  if (!fired) break;
                  failures += failed(s) ? 1 : 0;
                  AttributeItem got = item_of(attr::name, ty::text);
                  ASSERT_EQ(send(held, sel::get_attrs, got), 0) << n;  // the holder's document is still there
                  EXPECT_EQ(got.text_view(), "Out.Doc1") << n;
                }
              }
              EXPECT_GT(failures, 0);
              EXPECT_EQ(xhlasn2("F", "QUVEDOC", "\\out.doc1\\YOLTEST#1", engine_flag::read_only), 0);
              EXPECT_EQ(members("F"), std::vector<std::string>{"TEST1"});
              xhldas2("F");
              EXPECT_EQ(host_delete(held), 0);
            });
  EXPECT_TRUE(probed) << log_;
}

TEST_F(EngineProgram, TextsAndNumbersComeBackAsTheTableHeldThem) {
  // The self-test's survey: a 32-bit number, two texts (one of a width that
  // takes its source to the first zero byte) and doubles with decimals.
  const std::string program = "YOL DOCUMENT NAME=out.doc1;\nproc yoltest;\n  case yoldata_proc_example;\nrun;\n"
                              "YOL DOCUMENT CLOSE;\nlibname p quvedoc '\\out.doc1\\YOLTEST#2';\nCHECK;\n";
  EXPECT_EQ(run_stored(program, [] {
              EXPECT_EQ(members("P"), std::vector<std::string>{"SMILEE_DATA_SURVEY"});
              const Read r = read_all("P", "Smilee_Data_Survey");
              ASSERT_EQ(r.status, ds_st::end);
              const std::vector<std::string> names = {"obs",    "Smilee", "Rating", "Factor", "Smile1",
                                                      "Smile2", "Smile3", "Smile4", "Smile5"};
              EXPECT_EQ(r.names, names);
              ASSERT_EQ(r.rows.size(), 10u);
              auto trimmed = [](std::string t) {
                while (!t.empty() && t.back() == ' ') t.pop_back();
                return t;
              };
              const std::vector<std::string>& last = r.rows[9];
              EXPECT_EQ(trimmed(last[1]), "....Smilee 9........");
              EXPECT_EQ(trimmed(last[2]), ":-)");
              EXPECT_EQ(std::vector<std::string>(last.begin() + 3, last.end()),
                        (std::vector<std::string>{"155", "13", "22", "31", "40", "49"}));
              EXPECT_EQ(trimmed(r.rows[3][2]), "{:-)");
            }),
            0)
      << log_;
}
// PROC MEMBERS refuses what it cannot do with one ERROR each, and the
// statements after a refused one still run.
TEST_F(EngineProgram, MembersStatementsThatCannotRunSayWhy) {
  const struct {
    const char* program;
    const char* logged;
  } cases[] = {
      {"proc members;\nrun;\n", "PROC MEMBERS needs LIBRARY=name."},
      {"proc members library=nolib;\nrun;\n", "The library nolib is not assigned."},
      {"proc members library=s;\n  copy Test1;\n  label Test1='Kept';\nrun;\n",
       "Statement copy is not known in PROC MEMBERS."},
      {"proc members library=s;\n  rename Test1;\n  label Test1='Kept';\nrun;\n", "RENAME needs member=new name."},
      {"proc members library=s;\n  label Test1 'x';\nrun;\n", "LABEL needs member='label'."},
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(run_stored(c.program), 1) << c.program << log_;
    EXPECT_NE(log_.find(c.logged), std::string::npos) << c.program << log_;
    const bool labelled = std::string(c.program).find("'Kept'") != std::string::npos;
    EXPECT_EQ(log_.find("The member S.Test1 was labelled.") != std::string::npos, labelled) << c.program << log_;
  }
}

AttributeItem handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), size32(text.size()));
  return it;
}

// One row of three columns stored through an output manager: a number shown,
// a number hidden by its flags byte, and a type 17 text whose zero-terminated
// flag is that same bit.
bool hidden_procedure(StatementContext&, Step&) {
  double shown = 7, hidden = 8;
  char text[8] = "abc";
  const uint8_t hidden_flag = colflag::zero_terminated;
  AttributeItem flags = item_of(attr::flags, ty::text);
  flags.v.counted.len = flags.v.counted.cap = 1;
  flags.p.text = reinterpret_cast<const char*>(&hidden_flag);
  Object* manager = nullptr;
  Object* data = nullptr;
  Status s = host_new_inst("YOL", "Manager", &manager, nullptr);
  if (!failed(s)) s = send(manager, sel::page);
  if (!failed(s)) s = host_new_inst("yol", "data", &data, nullptr);
  if (!failed(s)) s = send(data, sel::set_attrs, handle(attr::name, "Hid"));
  if (!failed(s))
    s = send(data, sel::new_col, handle(attr::name, "Shown"), item_i32(attr::value_type, coltype::number),
             item_ptr(attr::source, &shown));
  if (!failed(s))
    s = send(data, sel::new_col, handle(attr::name, "Hidden"), item_i32(attr::value_type, coltype::number),
             item_ptr(attr::source, &hidden), flags);
  if (!failed(s))
    s = send(data, sel::new_col, handle(attr::name, "Zero"), item_i32(attr::value_type, coltype::zero_text),
             item_i32(attr::length, -8), item_ptr(attr::source, text), item_i32(attr::zero_terminated, 1));
  if (!failed(s)) s = send(data, sel::init);
  AttributeItem add[] = {item_obj_out(attr::positional), item_obj(attr::positional, data),
                         handle(attr::template_name, "common.basic_table")};
  if (!failed(s)) s = send(manager, sel::add_output, std::span<AttributeItem>(add));
  if (!failed(s)) s = send(data, sel::put);
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, 0));
  if (!failed(s) && add[0].v.obj) s = send(manager, sel::end_output, item_obj(attr::positional, add[0].v.obj));
  if (data) host_delete(data);
  if (manager) host_delete(manager);
  return !failed(s);
}

TEST_F(EngineProgram, AHiddenColumnIsNoVariableAndAZeroTerminatedTextIs) {
  StatementTable table = standard_statements();
  table.add_procedure("HIDDEN", hidden_procedure);
  Read r;
  table.add("CHECK", [&](StatementContext&) {
    r = read_all("H", "Hid");
    return true;
  });
  const std::string program = "libname out '.';\nYOL DOCUMENT NAME=out.doc3;\nproc hidden;\nrun;\n"
                              "YOL DOCUMENT CLOSE;\nlibname h quvedoc '\\out.doc3\\HIDDEN#1';\nCHECK;\n";
  EXPECT_EQ(run_program_text("hidden.yol", program, table), 0) << log_;
  EXPECT_EQ(r.names, (std::vector<std::string>{"Shown", "Zero"}));
  ASSERT_EQ(r.rows.size(), 1u) << log_;
  EXPECT_EQ(r.rows[0][0], "7");
  EXPECT_EQ(r.rows[0][1].substr(0, 3), "abc");
}

// A data set of numbers (with the standard and a special missing value) and
// texts, written for the import below.
void make_source() {
  MemberDescriptor m{};
  ASSERT_EQ(host_member_descriptor("OUT", "src", "DATA", &m), 0);
  DsHandle ds = 0, transfer = 0;
  ASSERT_EQ(xoopen(&ds, &m, ds_open::output), 0);
  double number = 0;
  char text[5];
  VariableDescriptor n{}, t{};
  xvnamei(&n);
  n.type = ds_type::numeric;
  n.length = 8;
  n.name = "n";
  n.name_length = 1;
  xvnamei(&t);
  t.type = ds_type::character;
  t.length = 5;
  t.name = "t";
  t.name_length = 1;
  ASSERT_EQ(xvputi(ds, 2, 0, &transfer), 0);
  ASSERT_EQ(xvputd(transfer, &n, 0, &number, 8), 0);
  ASSERT_EQ(xvputd(transfer, &t, 0, text, 5), 0);
  ASSERT_EQ(xvpute(transfer), 0);
  const double numbers[] = {1.5, host_missing_value('.'), host_missing_value('A'), -3};
  const char* texts[] = {"ab", "", "xyz", "hello"};
  for (int i = 0; i < 4; ++i) {
    number = numbers[i];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, texts[i], std::strlen(texts[i]));
    ASSERT_EQ(xyvput(transfer, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  xvputt(transfer);
  ASSERT_EQ(xoclose(ds, 0), 0);
}

TEST_F(EngineProgram, AnImportedDataSetReadsBackThroughTheEngineAsItWasWritten) {
  StatementTable table = standard_statements();
  table.add("MAKEDATA", [](StatementContext&) {
    make_source();
    return true;
  });
  std::vector<double> numbers;
  std::vector<std::string> texts;
  table.add("CHECK", [&](StatementContext&) {
    const MemberDescriptor m = data("Q", "Imp");
    DsHandle ds = 0, reader = 0;
    EXPECT_EQ(xoopen(&ds, &m, ds_open::input), 0);
    double number = 0;
    char text[5];
    VariableDescriptor n{}, t{};
    xvname(ds, 1, &n);
    xvname(ds, 2, &t);
    EXPECT_EQ(t.length, 5);
    xvgeti(ds, 2, 0, &reader);
    xvgetd(reader, &n, 0, &number, 8);
    xvgetd(reader, &t, 0, text, 5);
    xvgete(reader);
    while (xoget(ds) == 0) {
      xyvget(reader, 0);
      numbers.push_back(number);
      texts.emplace_back(text, 5);
    }
    xoclose(ds, 0);
    return true;
  });
  const std::string program =
      "libname out '.';\nMAKEDATA;\nproc document name=out.doc9(write);\n  import data=out.src to \\Imp;\nrun;\n"
      "quit;\nlibname q quvedoc '\\out.doc9\\';\nCHECK;\n";
  EXPECT_EQ(run_program_text("import.yol", program, table), 0) << log_;
  const double want[] = {1.5, host_missing_value('.'), host_missing_value('A'), -3};
  ASSERT_EQ(numbers.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&numbers[i], &want[i], 8), 0) << i;  // every bit, the missing kinds too
  EXPECT_EQ(texts, (std::vector<std::string>{"ab   ", "     ", "xyz  ", "hello"}));
}
}  // namespace
