// Libraries served by a library engine: a fake engine module (two members of
// two variables) assigned through xhlasn2, and the host's library, member
// and data-set calls routed through its vector; the default engine is left
// as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"
#include "support/temp_libraries.h"

namespace {
// What the fake engine was asked, and what it answers.
struct Fake {
  // Filled in order of arrival, and only by the entry points that push to it. Tests index it by
  // position, so a new push in another function would shift what they expect.
  std::vector<std::string> calls;
  std::map<std::string, std::string> labels;  // member -> label
  std::vector<std::string> members = {"ALPHA", "BETA"};
  // What assign answers. A failing status stops it before it hands out a library; a status that is
  // not a failure, such as shared_directory, still completes the assignment.
  Status assign_status = 0;
  // Stays -1 when a member is opened without an option record.
  int32_t sequence = -1;
  // Raised by open and lowered by close, so a balanced test ends at 0. Its address also serves as
  // the member handle.
  int32_t opened = 0;
  // One row position shared by all opens; open sets it back to 0.
  int32_t rows_read = 0;
  double row[2] = {};
  char text[8] = {};
  // Holds the row that get hands out by pointer: the number in bytes 0 to 7, the text in bytes 8
  // to 11. Each get overwrites it.
  uint8_t buffer[16] = {};
  int32_t block = 0;
  int32_t library = 0;
};
// A single static object, because the vector holds plain functions that have no other way to reach
// the test's settings. Resetting it assigns over the same object, so addresses handed out earlier
// stay valid.
Fake& fake() {
  static Fake f;
  return f;
}

// Takes the name by its length, since the field is blank-padded and need not end in a zero byte.
std::string name_of(const EngineMemberName* m) {
  std::string n(m->name, size_t(m->length));
  return n;
}

Status term(void*) { return fake().calls.push_back("term"), 0; }
// On failure it returns before setting the library pointer and the assigned flag, so the caller
// gets the status alone.
Status assign(void*, EngineAssign* r) {
  fake().calls.push_back("assign " + std::string(r->physical, size_t(r->physical_length)));
  if (failed(fake().assign_status)) return fake().assign_status;
  r->library = &fake().library;
  r->flags |= engine_flag::assigned;
  // Eight bytes, blank-padded and without a terminator; the caller of xhlasn2 gets it back as
  // "FIRST", with the blanks cut.
  if (fake().assign_status == eng_st::shared_directory) std::memcpy(r->other, "FIRST   ", 8);
  return fake().assign_status;
}
Status deassign(void*) { return fake().calls.push_back("deassign"), 0; }
Status info(void*, EngineLibraryInfo* out) {
  out->heading[0] = "Created";
  return 0;
}
Status info_free(void*, EngineLibraryInfo*) { return 0; }
Status check(void*) { return 0; }
Status lock(void*, int32_t) { return 0; }
Status dir_open(void*, int32_t, void** dir) {
  // Static because its address is the directory handle and must outlive this call. Two listings
  // open at once would share the position, and the later open would rewind the earlier one.
  static size_t next = 0;
  next = 0;
  *dir = &next;
  return 0;
}
Status dir_read(void* dir, EngineDirEntry* e) {
  size_t& next = *static_cast<size_t*>(dir);
  if (next >= fake().members.size()) return eng_st::end;
  const std::string& n = fake().members[next++];
  // All 32 bytes are blanked first so that nothing is left behind the copied name; the length
  // below gives the part that counts.
  std::memset(e->member.name, ' ', 32);
  std::memcpy(e->member.name, n.data(), n.size());
  e->member.length = int16_t(n.size());
  // The size and the modified value come back from the paged listing as attributes -5 and -4.
  e->size = 100;
  e->modified = 5;
  return 0;
}
Status dir_close(void*) { return 0; }
// Compares exactly, so "alpha" from a test is found only because the name arrives here in upper
// case.
bool known(const EngineMemberName* m) {
  for (const std::string& n : fake().members)
    if (n == name_of(m)) return true;
  return false;
}
Status exist(void*, const EngineMemberName* m) { return known(m) ? 0 : eng_st::member_absent; }
// Records the request and leaves the member list alone, so ALPHA can still be opened for its label
// after being "deleted".
Status del(void*, const EngineMemberName* m) { return fake().calls.push_back("delete " + name_of(m)), 0; }
Status ren(void*, const EngineMemberName* a, const EngineMemberName* b) {
  return fake().calls.push_back("rename " + name_of(a) + " " + name_of(b)), 0;
}
Status open(void*, EngineOpen* r) {
  if (!known(&r->member)) return eng_st::no_member;
  // The options pointer is the record that parse left, read here as one int32_t.
  fake().sequence = r->options ? *static_cast<int32_t*>(r->options) : -1;
  fake().rows_read = 0;
  ++fake().opened;
  r->handle = &fake().opened;
  r->variables = 2;
  r->label = "A stored table";
  r->rows = 2;
  return 0;
}
Status close(void*) { return --fake().opened, 0; }
Status member_info(void*, int32_t code, EngineInfo* io) {
  if (code == engine_info::set_label) fake().labels["ALPHA"] = std::string(io->text);
  return 0;
}
Status texts(void*, EngineInfoTexts*) { return 0; }
Status texts_free(void*, EngineInfoTexts*) { return 0; }
Status reopen(void*) { return 0; }
// Describes the row that get builds: X is 8 bytes at offset 0, NAME 4 bytes at offset 8. These
// numbers must change together with get and row_length.
Status variables(void*, EngineSelectFn select, void* context) {
  EngineVariable n{1, 1, 0, 8, "X", 1, "", "", 12, 3};
  EngineVariable c{2, 2, 8, 4, "NAME", 4, "The name", "$", 4, 0};
  select(context, &n);
  select(context, &c);
  return 0;
}
Status find(void*, const char*, int32_t, int32_t*) { return eng_st::no_variable; }
Status variables_end(void*) { return 0; }
Status row_length(void*, int32_t* n) { return *n = 16, 0; }
Status variables_free(void*) { return 0; }
Status point(void*, int32_t) { return 0; }
Status get(void*, int32_t, const uint8_t** row) {
  Fake& f = fake();
  if (f.rows_read == 2) return eng_st::end;
  // The count rises before it is used, so the two rows carry 1.5 and 3.0; the third call finds
  // rows_read at 2 and answers end.
  const double x = ++f.rows_read * 1.5;
  std::memcpy(f.buffer, &x, 8);
  // A text longer than its variable is the engine's to cut: 4 bytes given.
  std::memcpy(f.buffer + 8, f.rows_read == 1 ? "abcd" : "z   ", 4);
  *row = f.buffer;
  return 0;
}
Status note(void*, int64_t*) { return 0; }
// An unknown name answers not_engine, which leaves the option to others, while a known name with a
// missing or "0" value is an error of this engine.
Status parse(void*, EngineOption* o) {
  if (o->name != "DOC_SEQNO") return eng_st::not_engine;
  if (!o->has_value || o->value == "0") return eng_st::bad_option;
  // Static because the record pointer is read later, when the member is opened.
  static int32_t n = 0;
  // Only the first character counts: "2" gives '2' - '0' = 2.
  n = o->value[0] - '0';
  *o->record = &n;
  return 0;
}
Status parse_free(void*) { return 0; }

// Filled by position, so the order must follow the fields of EngineVector. Several entries share a
// signature, such as term, deassign and check, and swapping them would still compile.
constexpr EngineVector kVector = {term,  assign, deassign,  info,      info_free,    check,     lock,  dir_open,
                                  dir_read, dir_close, exist, del,     ren,          open,      close, member_info,
                                  texts, texts_free, reopen, variables, find,         variables_end, row_length,
                                  variables_free, point, get, note, parse, parse_free};

// Only the load call fills in the request; other flags answer 0 and leave it untouched. The block
// and vector have static storage, so the pointers stay good after the return.
Status entry(int32_t flag, ClassRequest** request) {
  if (flag != engine_flag::load) return 0;
  auto* r = reinterpret_cast<EngineRequest*>(request);
  r->block = &fake().block;
  r->vector = &kVector;
  return 0;
}

class LibraryEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the calls and settings of the test before, which would otherwise carry over in the
    // static object.
    fake() = Fake{};
    host_register_module("fakeeng", entry);
  }
  void TearDown() override {
    host_libraries_end();
    // Catches a test that leaves a data set open, even when its own checks passed.
    EXPECT_EQ(host_datasets_open_handles(), 0);
  }
  static MemberDescriptor data(const char* library, const char* member) {
    MemberDescriptor m{};
    EXPECT_EQ(host_member_descriptor(library, member, "DATA", &m), 0);
    return m;
  }
  testing_support::TempLibraries libraries_{"libengine"};
};

TEST_F(LibraryEngine, AssignmentAnswersTheEnginesStatusAndMakesAReadOnlyLibrary) {
  const struct {
    Status engine;
    Status answer;
    bool assigned;
  } cases[] = {
      {0, 0, true},
      {eng_st::shared_directory, eng_st::shared_directory, true},
      {eng_st::bad_physical, eng_st::bad_physical, false},
      {eng_st::other_store, eng_st::other_store, false},
  };
  // Each case reuses the name E. The failing bad_physical case comes right after a successful one,
  // so it also shows that a failed assignment does not leave the earlier library in place.
  for (const auto& c : cases) {
    fake().assign_status = c.engine;
    std::string other;
    EXPECT_EQ(xhlasn2("E", "FAKEENG ", "\\x.y\\d", 0, &other), c.answer);
    EXPECT_EQ(host_engine_library("e") != nullptr, c.assigned);
    if (c.answer == eng_st::shared_directory) {
      EXPECT_EQ(other, "FIRST");
    }
    LibraryInfo info{};
    std::memcpy(info.name, "E       ", 8);
    EXPECT_EQ(xhlinf2(&info), c.assigned ? 0 : lib_st::no_library);
    if (c.assigned) {
      EXPECT_EQ(info.flags & lib_flag::read_only, lib_flag::read_only);
    }
  }
  // The name WORK is refused even with a valid engine, and an unknown engine name gets a status of
  // its own.
  EXPECT_EQ(xhlasn2("WORK", "FAKEENG", "\\x.y\\d", 0), lib_st::bad_name);
  EXPECT_EQ(xhlasn2("E", "NOSUCHENG", "\\x.y\\d", 0), eng_st::no_module);
}

TEST_F(LibraryEngine, MembersAreListedCheckedDeletedRenamedAndLabelledThroughTheEngine) {
  ASSERT_EQ(xhlasn2("E", "FAKEENG", "\\x.y\\d", engine_flag::read_only), 0);
  std::vector<std::string> names;
  ASSERT_EQ(xdname2("E", "DATA", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "BETA"}));
  EXPECT_EQ(xdname2("E", "ITEMSTOR", &names), lib_st::end);  // an engine serves data sets only
  std::string after;
  std::vector<MemberEntry> entries;
  // Asks for one entry at a time: the first call returns ALPHA, answers more and leaves in after
  // the place to resume, so the same call again returns BETA and answers 0.
  ASSERT_EQ(xdname2("E", "DATA", true, 1, &after, &entries), lib_st::more);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].attributes, (std::vector<std::pair<int32_t, double>>{{-5, 100}, {-4, 5}}));
  ASSERT_EQ(xdname2("E", "DATA", true, 1, &after, &entries), 0);
  EXPECT_EQ(entries[0].name, "BETA");

  // A descriptor can be made for a member that does not exist; only the later calls find out that
  // GAMMA is absent.
  const MemberDescriptor alpha = data("E", "alpha"), gamma = data("E", "gamma");
  EXPECT_EQ(xdfxst2(&alpha), 0);
  EXPECT_EQ(xdfxst2(&gamma), lib_st::member_absent);
  EXPECT_EQ(xddel2(&alpha), 0);
  EXPECT_EQ(xdren2(&alpha, &gamma), 0);
  EXPECT_EQ(host_member_label(&alpha, "Now labelled"), 0);
  EXPECT_EQ(fake().labels["ALPHA"], "Now labelled");
  EXPECT_EQ(fake().opened, 0);  // the label's open was closed
  // Entry 0 is the assignment. The existence checks and the label's open record nothing, so the
  // delete is entry 1 and the rename entry 2.
  EXPECT_EQ(fake().calls[1], "delete ALPHA");
  EXPECT_EQ(fake().calls[2], "rename ALPHA GAMMA");
  // A library of the default engine takes no label this way.
  const MemberDescriptor plain = data("WORK", "alpha");
  EXPECT_EQ(host_member_label(&plain, "x"), lib_st::bad_request);
}

TEST_F(LibraryEngine, AMemberIsReadAsADataSetAndNeverWritten) {
  ASSERT_EQ(xhlasn2("E", "FAKEENG", "\\x.y\\d", 0), 0);
  const MemberDescriptor alpha = data("E", "ALPHA");
  DsHandle ds = 0;
  EXPECT_EQ(xoopen(&ds, &alpha, ds_open::output), ds_st::not_writable);
  // The option text goes through parse, and its record reaches open, which is how the fake comes
  // to see 2.
  ASSERT_EQ(host_dataset_open_options(&ds, &alpha, ds_open::input, "DOC_SEQNO=2"), 0);
  EXPECT_EQ(fake().sequence, 2);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(ds, ds_info::names, &info), 0);
  EXPECT_EQ(std::string(info.label, size_t(info.label_length)), "A stored table");
  ASSERT_EQ(xoinfo(ds, ds_info::observations, &info), 0);
  EXPECT_EQ(info.value, 2);
  VariableDescriptor name{};
  ASSERT_EQ(xvname(ds, 2, &name), 0);
  EXPECT_EQ(std::string(name.label, size_t(name.label_length)), "The name");
  double x = 0;
  char text[6] = {};
  DsHandle reader = 0;
  VariableDescriptor v{};
  // The reader is set up for two variables, each is tied to a buffer by its number, and xvgete
  // closes the list before the first row is read.
  ASSERT_EQ(xvgeti(ds, 2, 0, &reader), 0);
  v.number = 1;
  ASSERT_EQ(xvgetd(reader, &v, 0, &x, 8), 0);
  v.number = 2;
  ASSERT_EQ(xvgetd(reader, &v, 0, text, 6), 0);
  ASSERT_EQ(xvgete(reader), 0);
  std::vector<std::string> rows;
  // xoget moves to the next row and xyvget then fills x and text from it. Since text is 6 bytes
  // for a 4-byte variable, "abcd" arrives with two blanks after it.
  while (xoget(ds) == 0) {
    ASSERT_EQ(xyvget(reader, 0), 0);
    rows.push_back(std::to_string(x) + "|" + std::string(text, 6));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1.500000|abcd  ", "3.000000|z     "}));
  EXPECT_EQ(xoclose(ds, 0), 0);
  EXPECT_EQ(fake().opened, 0);

  // Options: a bad value is the engine's answer; one no engine takes is refused.
  EXPECT_EQ(host_dataset_open_options(&ds, &alpha, ds_open::input, "DOC_SEQNO=0"), eng_st::bad_option);
  EXPECT_EQ(host_dataset_open_options(&ds, &alpha, ds_open::input, "OBS=3"), ds_st::bad_request);
  EXPECT_EQ(fake().opened, 0);
}

TEST_F(LibraryEngine, AnotherAssignmentOfTheNameDeassignsItFromTheEngine) {
  ASSERT_EQ(xhlasn2("E", "FAKEENG", "\\x.y\\d", 0), 0);
  ASSERT_EQ(host_library_assign("E", (libraries_.root() / "user").string(), false), 0);
  EXPECT_EQ(host_engine_library("E"), nullptr);
  ASSERT_EQ(xhlasn2("E", "FAKEENG", "\\x.y\\d", 0), 0);
  host_library_deassign("E");
  EXPECT_EQ(host_engine_library("E"), nullptr);
  LibraryInfo info{};
  std::memcpy(info.name, "E       ", 8);
  EXPECT_EQ(xhlinf2(&info), lib_st::no_library);
  // Counts one deassign for the plain assignment that took over the name and one for the explicit
  // deassignment.
  int deassigned = 0;
  for (const std::string& c : fake().calls) deassigned += c == "deassign";
  EXPECT_EQ(deassigned, 2);
}
}  // namespace
