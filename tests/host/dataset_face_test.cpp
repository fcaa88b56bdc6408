// The name-block face of the data sets: names from the block (DATAn, quoted
// paths), options read into it, variables bound by address and by offset,
// lists of a data set kept open, every call's refusals, and a failed write
// that leaves the previous version.
#include "host/stores/dataset_face.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "support/data_set_reader.h"
#include "tests/host/itemstore_fixture.h"

namespace {
namespace fs = std::filesystem;

// The descriptor is initialised first and then filled in, since the other order could lose the
// fields. The length is given separately and does not count the terminating null.
VariableDescriptor var(const char* name, int8_t type, int32_t length) {
  VariableDescriptor d;
  xvnamei(&d);
  d.name = name;
  d.name_length = static_cast<int16_t>(std::strlen(name));
  d.type = type;
  d.length = length;
  return d;
}

// Either name may be empty: an empty member asks for an automatic name, and both are empty when a
// quoted path is set on the block afterwards.
DataSetNameBlock block_for(const char* library, const char* member) {
  DataSetNameBlock b;
  host_nameblock_init(&b);
  host_nameblock_set_library(&b, library);
  host_nameblock_set_member(&b, member);
  return b;
}

// One observation read back as texts: numbers as "%g" ("." for missing).
using Row = std::vector<std::string>;

class DataSetFaceTest : public ItemStoreTest {
 protected:
  void TearDown() override {
    // Every test has to close what it opened, including after refused calls. Checked before the
    // base class tears down the libraries.
    EXPECT_EQ(host_datasets_open_handles(), 0);
    ItemStoreTest::TearDown();
  }

  static std::vector<Row> read_back(const char* name, std::vector<std::string>* names = nullptr) {
    testing_support::DataSetContents c = testing_support::read_data_set("QUVUSER", name);
    if (names) *names = c.names;
    return c.rows;
  }

  static MemberDescriptor member(const char* library, const char* name) {
    MemberDescriptor m{};
    // EXPECT and not ASSERT, because this function returns a value and ASSERT works only in
    // functions returning void. On failure the caller gets whatever the descriptor then holds.
    EXPECT_EQ(host_member_descriptor(library, name, "DATA", &m), 0);
    return m;
  }
};

// Variables bound by address and by offset; a second list of the open data
// set binds the same variables again and leaves one out (missing).
TEST_F(DataSetFaceTest, BindingsByAddressAndOffsetAndLaterLists) {
  DataSetNameBlock b = block_for("QUVUSER", "Scores");
  host_nameblock_mark_open(&b);
  DsHandle h = 0;
  ASSERT_EQ(xoxopn(&h, &b, nullptr), 0);
  DataSetInfo info;
  ASSERT_EQ(xoxinfo(h, dsface::kLibraryInfo, &info), 0);
  // The library name is padded with blanks to 8 characters, hence the blank after the 7 letters of
  // QUVUSER. The member comes with its own length and in capitals, though the block said "Scores".
  EXPECT_EQ(std::string(info.library, 8), "QUVUSER ");
  ASSERT_EQ(xoxinfo(h, dsface::kMemberInfo, &info), 0);
  EXPECT_EQ(std::string(info.member, info.member_length), "SCORES");
  EXPECT_EQ(xoxinfo(h, 2, &info), ds_st::bad_request);

  DsVarList* list = nullptr;
  ASSERT_EQ(xvxpcnt(h, 3, dsface::kDescriptorListFlags, &list), 0);
  double run = 1;
  VariableDescriptor run_var = var("_Run_", ds_type::numeric, 8), name_var = var("Name", ds_type::character, 6),
                     score_var = var("Score", ds_type::numeric, 8);
  ASSERT_EQ(xvxputd(h, list, &run_var, dsface::bind_address, reinterpret_cast<uintptr_t>(&run), 8, 0), 0);
  // The padding puts score at offset 8, where a double is aligned. The offsets bound below are
  // counted from the address given to xvxput, so the same struct can be filled again for each
  // observation.
  struct Row1 {
    char name[6];
    char pad[2];
    double score;
  } row{};
  ASSERT_EQ(xvxputd(h, list, &name_var, dsface::bind_offset, offsetof(Row1, name), 6, 0), 0);
  ASSERT_EQ(xvxputd(h, list, &score_var, dsface::bind_offset, offsetof(Row1, score), 8, 0), 0);
  // The list was made for 3 variables and all three are bound, so a fourth is refused. The refusal
  // does no harm to the list, which goes on to write two observations.
  EXPECT_EQ(xvxputd(h, list, &score_var, dsface::bind_offset, 0, 8, 0), ds_st::too_many);
  for (auto [n, s] : {std::pair{"Ann   ", 9.5}, std::pair{"Bo    ", -1.0}}) {
    std::memcpy(row.name, n, 6);
    row.score = s;
    // xvxput gathers the values of one observation and xoxadd then adds it; both are needed for
    // each row, in this order. run is not touched in the loop, so both rows have 1.
    ASSERT_EQ(xvxput(h, list, &row), 0);
    ASSERT_EQ(xoxadd(h, nullptr), 0);
  }
  // The next output object of the kept data set: Score left out, Name again.
  DsVarList* second = nullptr;
  ASSERT_EQ(xvxpcnt(h, 3, dsface::kDescriptorListFlags, &second), 0);
  run = 2;
  char name[6] = {'C', 'y', ' ', ' ', ' ', ' '};
  ASSERT_EQ(xvxputd(h, second, &run_var, dsface::bind_address, reinterpret_cast<uintptr_t>(&run), 8, 0), 0);
  ASSERT_EQ(xvxputd(h, second, &name_var, dsface::bind_address, reinterpret_cast<uintptr_t>(name), 6, 0), 0);
  // Two of the three places are taken, so the refusal is for the repeated name and not for lack of
  // room.
  EXPECT_EQ(xvxputd(h, second, &name_var, dsface::bind_address, reinterpret_cast<uintptr_t>(name), 6, 0),
            ds_st::duplicate);  // a list binds a variable once
  // No base address is needed, as everything in this list is bound by address.
  ASSERT_EQ(xvxput(h, second, nullptr), 0);
  ASSERT_EQ(xoxadd(h, nullptr), 0);
  ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  std::vector<std::string> names;
  EXPECT_EQ(read_back("Scores", &names),
            (std::vector<Row>{{"1", "Ann   ", "9.5"}, {"1", "Bo    ", "-1"}, {"2", "Cy    ", "."}}));
  EXPECT_EQ(names, (std::vector<std::string>{"_Run_", "Name", "Score"}));
}

TEST_F(DataSetFaceTest, AKeptDataSetAppendsAndCarriesItsLabel) {
  DataSetNameBlock b = block_for("QUVUSER", "Kept");
  // A doubled quote inside a quoted value stands for one quote, so the label is It's read.
  ASSERT_EQ(xhopt(2, "label='It''s read' TYPE=corr", &b, 1), 0);
  EXPECT_EQ(host_nameblock_label(&b), "It's read");
  DsHandle h = 0;
  ASSERT_EQ(xoxopn(&h, &b, nullptr), 0);
  double value = 0;
  char text[4];
  for (int output = 0; output < 2; ++output) {
    DsVarList* list = nullptr;
    ASSERT_EQ(xvxpcnt(h, output == 0 ? 2 : 1, dsface::kDescriptorListFlags, &list), 0);
    VariableDescriptor v = var("V", ds_type::numeric, 8), t = var("T", ds_type::character, 4);
    ASSERT_EQ(xvxputd(h, list, &v, dsface::bind_address, reinterpret_cast<uintptr_t>(&value), 8, 0), 0);
    if (output == 0) {
      ASSERT_EQ(xvxputd(h, list, &t, dsface::bind_address, reinterpret_cast<uintptr_t>(text), 4, 0), 0);
    }
    // Set after the variable was bound: the address is read at each xvxput, not when binding. The
    // variables must therefore outlive the last xvxput that uses them.
    value = output + 1;
    // Filled in both rounds but bound only in the first, so the second observation has four blanks
    // for T, the missing value of a character variable.
    std::memcpy(text, "abcd", 4);
    ASSERT_EQ(xvxput(h, list, nullptr), 0);
    ASSERT_EQ(xoxadd(h, nullptr), 0);
  }
  ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  EXPECT_EQ(read_back("Kept"), (std::vector<Row>{{"1", "abcd"}, {"2", "    "}}));
  DsHandle r = 0;
  MemberDescriptor m = member("QUVUSER", "Kept");
  // Reads the label back from the stored data set through a separate open, which shows it went
  // into the file and did not just stay in the name block.
  ASSERT_EQ(xoopen(&r, &m, ds_open::input), 0);
  DataSetInfo info;
  ASSERT_EQ(xoinfo(r, ds_info::names, &info), 0);
  EXPECT_EQ(std::string(info.label, info.label_length), "It's read");
  EXPECT_EQ(xoclose(r, 0), 0);
  xyhpfre(&b, 1);
  EXPECT_EQ(host_nameblock_label(&b), "");
}

// A blank member takes the next DATAn; a quoted name is the file the user
// named; names that break the rule, unknown options and stale handles are
// refused with statuses.
TEST_F(DataSetFaceTest, NamesOptionsAndRefusals) {
  // The number the next automatic name will use. The blank member below becomes data followed by
  // this number, and the counter moves on by one.
  const int64_t n = host_data_number();
  DataSetNameBlock automatic = block_for("QUVUSER", "");
  DsHandle h = 0;
  ASSERT_EQ(xoxopn(&h, &automatic, nullptr), 0);
  ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  EXPECT_EQ(host_data_number(), n + 1);
  EXPECT_TRUE(fs::exists(root_ / "user" / ("data" + std::to_string(n) + ".ydat")));

  const fs::path file = root_ / "out" / "rpt.dat";
  const std::string path = file.string();
  DataSetNameBlock quoted = block_for("", "");
  host_nameblock_set_quoted(&quoted, path.c_str(), size32(path.size()));
  ASSERT_EQ(xoxopn(&h, &quoted, nullptr), 0);
  ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  EXPECT_TRUE(fs::exists(file));

  // A path that climbs, a name with a separator and a name starting with a digit. A refused open
  // also sets the handle to 0, so a value from an earlier open is not left in it.
  for (const char* bad : {"../up", "a/b", "1st"}) {
    DataSetNameBlock b = block_for("QUVUSER", bad);
    EXPECT_EQ(xoxopn(&h, &b, nullptr), lib_st::bad_name) << bad;
    EXPECT_EQ(h, 0u);
  }
  DataSetNameBlock nolib = block_for("NOSUCH", "x");
  EXPECT_EQ(xoxopn(&h, &nolib, nullptr), lib_st::no_library);

  std::string log;
  host_log_capture(&log);
  DataSetNameBlock opts = block_for("QUVUSER", "Opts");
  EXPECT_EQ(xhopt(2, "COMPRESS=yes label=kept", &opts, 1), dsface::bad_option);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("ERROR: The data-set option COMPRESS is not known"), std::string::npos) << log;
  // One unknown option does not undo the others: the label after COMPRESS is still taken, although
  // the call as a whole answers bad_option.
  EXPECT_EQ(host_nameblock_label(&opts), "kept");
  DataSetNameBlock late = block_for("QUVUSER", "Opts");
  host_log_capture(&log);
  EXPECT_EQ(xoxopn(&h, &late, "WHAT=1"), dsface::options_ignored);  // a warning: the open goes on
  host_log_capture(nullptr);
  // The handle is open at this point, so the refusal is for the null list. After the close below
  // the same status is given for the handle itself.
  EXPECT_EQ(xvxput(h, nullptr, nullptr), ds_st::bad_handle);
  EXPECT_EQ(xoxadd(h, nullptr), ds_st::bad_order);  // no observation gathered yet
  ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  DsVarList* list = nullptr;
  EXPECT_EQ(xoxclos(h, dsface::kCloseFlags), ds_st::bad_handle);
  EXPECT_EQ(xvxpcnt(h, 1, dsface::kDescriptorListFlags, &list), ds_st::bad_handle);
}

// A write that fails (a variable refused before the first observation)
// leaves the previous version whole; a later output's refused variable
// leaves what was written.
TEST_F(DataSetFaceTest, AFailedWriteLeavesThePreviousVersion) {
  // Version 1 is written, version 2 is refused and must leave version 1 readable, and version 3
  // succeeds and replaces it. The value written is the version number, so the rows show which one
  // is stored.
  for (int version = 1; version <= 3; ++version) {
    DataSetNameBlock b = block_for("QUVUSER", "Versions");
    DsHandle h = 0;
    ASSERT_EQ(xoxopn(&h, &b, nullptr), 0);
    DsVarList* list = nullptr;
    ASSERT_EQ(xvxpcnt(h, 2, dsface::kDescriptorListFlags, &list), 0);
    double v = version;
    // "v" and "V" are the same variable, as case does not count, but the types differ, so the
    // second binding is refused as a bad variable.
    VariableDescriptor d = var("V", ds_type::numeric, 8), again = var("v", ds_type::character, 8);
    ASSERT_EQ(xvxputd(h, list, &d, dsface::bind_address, reinterpret_cast<uintptr_t>(&v), 8, 0), 0);
    if (version == 2) {
      EXPECT_EQ(xvxputd(h, list, &again, dsface::bind_address, reinterpret_cast<uintptr_t>(&v), 8, 0),
                ds_st::bad_variable);
      // The refusal sticks: the put and the close answer it too, and the close drops the new
      // version. The handle is closed all the same, so the loop can go on without another close.
      EXPECT_EQ(xvxput(h, list, nullptr), ds_st::bad_variable);
      EXPECT_EQ(xoxclos(h, dsface::kCloseFlags), ds_st::bad_variable);
      EXPECT_EQ(read_back("Versions"), (std::vector<Row>{{"1"}}));
      continue;
    }
    ASSERT_EQ(xvxput(h, list, nullptr), 0);
    ASSERT_EQ(xoxadd(h, nullptr), 0);
    if (version == 3) {
      VariableDescriptor late = var("W", ds_type::numeric, 8);
      // Once an observation has been written the set of variables is fixed. Unlike the refusal in
      // version 2, this one does not spoil the data set: the close answers 0 and the observation
      // is kept.
      EXPECT_EQ(xvxputd(h, list, &late, dsface::bind_address, reinterpret_cast<uintptr_t>(&v), 8, 0),
                dsface::late_variable);
    }
    ASSERT_EQ(xoxclos(h, dsface::kCloseFlags), 0);
  }
  EXPECT_EQ(read_back("Versions"), (std::vector<Row>{{"3"}}));
}
}  // namespace
