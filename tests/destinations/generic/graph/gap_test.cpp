// Graphics devices and sub-libraries of the generic documents: the device
// cache over the device catalogs, the sub-library anchor and its module
// installs, and zatoi.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "gap/gap.h"
#include "host/stores/files.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/tasks.h"
#include "subs/zatoi.h"
#include "support/temp_libraries.h"
#include "support/yol_session.h"

namespace {
using testing_support::TempLibraries;

// Prepares two device libraries as empty directories, captures the log and clears the list of
// installed modules, so that each test sees only the members and installs it caused itself.
class GapTest : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_graph_clear_installs();
    host_log_capture(&log_);
    // The numbers leave a gap between 0 and 3, so the search has to pass over library names that
    // aren't assigned.
    for (const char* lib : {"GDEVICE0", "GDEVICE3"}) {
      const auto dir = libraries_.root() / lib;
      std::filesystem::create_directories(dir);
      ASSERT_EQ(host_library_assign(lib, dir.string(), false), 0);
    }
  }
  void TearDown() override {
    // The capture holds a pointer to log_, so it is ended before the fixture and its string are
    // destroyed.
    host_log_capture(nullptr);
    host_graph_clear_installs();
    YolSession::TearDown();
  }
  // The driver name is a field of 8 bytes, so the length is given and no terminator is expected.
  static std::string driver_of(const DeviceEntry* e) { return std::string(e->header.driver, 8); }

  TempLibraries libraries_{"gap", TempLibraries::Help::present};
  std::string log_;
};

// A name of blanks counts as no name, whatever its length. The table must still be null
// afterwards, which shows that the answer comes before the cache is built.
TEST_F(GapTest, BlankDeviceNamesGiveNoneWithoutTouchingTheCatalogs) {
  for (const char* name : {"", "   ", "        "}) {
    EXPECT_EQ(ggdvget(name), nullptr) << "'" << name << "'";
    EXPECT_EQ(gap_device_table(), nullptr) << "'" << name << "'";
  }
}

TEST_F(GapTest, DevicesAreFoundInLibraryOrderAndCachedUntilTheirMemberChanges) {
  // The member in the later library is written first and under the same name, so finding the other
  // one shows that the order of the libraries decides, not the order of writing.
  ASSERT_EQ(host_device_write("GDEVICE3", "PNG", "QUVGDIMG", "PNG", "later library", 0), 0);
  ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDGIF", "", "first library", 1), 0);
  // The name is trimmed, put in upper case and padded to 8 characters before the lookup, so " png
  // " and "PNG" lead to the same entry.
  DeviceEntry* first = ggdvget(" png ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->name, 8), "PNG     ");
  EXPECT_EQ(driver_of(first), "QUVGDGIF");
  // The member was written with one section, so the entry holds the bytes of exactly one.
  EXPECT_EQ(first->section_bytes, gdev::section_size);
  EXPECT_EQ(ggdvget("PNG"), first);  // unchanged: the cached entry

  // Rewriting the member makes the cached entry out of date. The next request must notice that and
  // read it again, and the pointer in first must not be used after it.
  ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "JFIF", "rewritten", 0), 0);
  DeviceEntry* again = ggdvget("png");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(driver_of(again), "QUVGDIMG");
  EXPECT_EQ(std::string(again->header.format, 4), "JFIF");
  EXPECT_EQ(gap_device_table()->entries, again);
  EXPECT_EQ(again->next, nullptr);  // the stale entry went

  EXPECT_EQ(ggdvget("NOSUCH"), nullptr);
  uint8_t record[256];
  // Copies the header into the caller's buffer and returns its size. A device that isn't found
  // gives -1, which can't be confused with a size.
  EXPECT_EQ(ggtdvmd("png", record), gdev::header_size);
  EXPECT_EQ(std::memcmp(record, "version7", 8), 0);
  EXPECT_EQ(ggtdvmd("NOSUCH", record), -1);
}

// A member whose counts do not fit gives no device; the cache goes on serving.
TEST_F(GapTest, AnUnreadableDeviceMemberIsNotFoundAndTheCacheStaysUsable) {
  ASSERT_EQ(host_device_write("GDEVICE0", "GIF", "QUVGDGIF", "", "GIF", 0), 0);
  ASSERT_NE(ggdvget("GIF"), nullptr);
  // Writes the member directly as a file, since its header has to carry a count that doesn't match
  // its content.
  FileNameBlock b = file_name_block("GDEVICE0", "DEVICES", "BAD", "DEV", file_write);
  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(&b, &f), 0);
  uint8_t header[gdev::header_size];
  std::memset(header, ' ', sizeof header);
  std::memcpy(header, "version7", 8);
  // The header starts like a valid one, so it is this count that makes the reader refuse the
  // member; trusting it would read past the space of the entry.
  header[64] = 0x7F;  // a section count far beyond what the entry holds
  xhowrit(f, header, sizeof header, 1);
  ASSERT_EQ(xhoclos(f), 0);
  EXPECT_EQ(ggdvget("BAD"), nullptr);
  EXPECT_NE(ggdvget("GIF"), nullptr);
}

TEST_F(GapTest, DroppingReleasesOnlyUnusedEntriesOfThePermanentTable) {
  ASSERT_EQ(host_device_write("GDEVICE0", "GIF", "QUVGDGIF", "", "GIF", 0), 0);
  ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "PNG", "PNG", 0), 0);
  DeviceEntry* gif = ggdvget("GIF");
  ASSERT_NE(gif, nullptr);
  ASSERT_NE(ggdvget("PNG"), nullptr);
  // Marks the entry as held by a user. Dropping has to pass over it and release the PNG entry,
  // which nobody holds.
  gif->in_use = 1;
  DeviceTable* t = gap_device_table();
  EXPECT_EQ(t->permanent, 1);
  EXPECT_EQ(t->count, 3);  // GDEVICE0, GDEVICE3, QUVHELP
  EXPECT_NE(ggdvdlt(1, nullptr), 0);
  // The permanent table keeps its address, so t can still be used to look at what is left: the GIF
  // entry alone, with nothing linked behind it.
  ASSERT_EQ(gap_device_table(), t);
  EXPECT_EQ(t->entries, gif);
  EXPECT_EQ(gif->next, nullptr);
  // Gives the entry back, so that it no longer counts as in use when the test ends.
  gif->in_use = 0;
}

TEST_F(GapTest, SubLibrariesLoadOnceAndTheAnchorIsFoundByName) {
  GraphContext* c = nullptr;
  ASSERT_EQ(ggznew("GIF", &c), 0);
  // Creating a context doesn't make an anchor. It first appears with the load, which stores it in
  // the context and makes it available by name.
  EXPECT_EQ(ggxget(nullptr), nullptr);
  ASSERT_EQ(ggsload(c, 1), 0);
  SubLibraryAnchor* anchor = ggxget(nullptr);
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(c->anchor, anchor);
  EXPECT_NE(anchor->work, nullptr);
  EXPECT_EQ(anchor->resets, 1);
  // The order is part of the check: the chart module comes first, then the two sub-libraries.
  EXPECT_EQ(host_graph_installs(), (std::vector<std::string>{"QUVCHT7", "QUVXGSUB", "QUVXGGXL"}));
  EXPECT_EQ(ggxget(host_current_context()), anchor);
  // A second load finds the anchor and installs only the chart module.
  GraphContext* d = nullptr;
  ASSERT_EQ(ggznew("GIF", &d), 0);
  ASSERT_EQ(ggsload(d, 1), 0);
  EXPECT_EQ(d->anchor, anchor);
  // The first load made three installs and the second adds one, the chart module, because the
  // anchor it found stands for the other two.
  EXPECT_EQ(host_graph_installs().size(), 4u);
  ggzfree(c);
  ggzfree(d);
}

TEST_F(GapTest, ASubLibraryThatCannotBeInstalledIsReported) {
  // This is the last of the three modules, so the load fails after the others went in. It must
  // still leave no anchor, or a later load would take the sub-libraries for installed.
  host_graph_fail_install("QUVXGGXL");
  GraphContext* c = nullptr;
  ASSERT_EQ(ggznew("GIF", &c), 0);
  EXPECT_EQ(ggsload(c, 1), 1);
  EXPECT_NE(log_.find("QUVXGGXL cannot be loaded"), std::string::npos) << log_;
  EXPECT_EQ(ggxget(nullptr), nullptr);
  // Asked directly, the install of the same module answers 1 as well, the value the load returned.
  EXPECT_EQ(install(262262, "QUVXGGXL"), 1);
  ggzfree(c);
}

// The process would end here; the load answers the failure instead, reports
// it, leaves no anchor behind, and a later load succeeds.
TEST_F(GapTest, AFailingTaskExitRegistrationIsAnsweredNotFatal) {
  host_graph_fail_task_exit(true);
  GraphContext* c = nullptr;
  ASSERT_EQ(ggznew("GIF", &c), 0);
  EXPECT_TRUE(status_is(ggsload(c, 1), graph_st::no_exit));
  EXPECT_EQ(ggxget(nullptr), nullptr);
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;
  // The failure stays switched on until it is cleared here. The same context is then loaded again,
  // which shows that the failed attempt left nothing in the way.
  host_graph_fail_task_exit(false);
  EXPECT_EQ(ggsload(c, 1), 0);
  EXPECT_NE(ggxget(nullptr), nullptr);
  ggzfree(c);
}

// A length of -1 means that the text runs to its terminator. In "  -  12  " the blanks around the
// sign are skipped, the digits stand at offsets 5 and 6, and the position is 7, the first
// character not read. On overflow the value is 0, but the position still lies behind all the
// digits.
TEST(Zatoi, ReadsSignedDecimalsAndSaysWhereItStopped) {
  struct Case {
    const char* text;
    int32_t length;
    int32_t allow_sign;
    int32_t status, value, position;
  };
  const Case cases[] = {
      {"  -  12  ", -1, 1, zatoi_st::converted, -12, 7},
      {"  -  12  ", -1, 0, zatoi_st::no_digits, 0, 2},  // without the switch a sign ends the reading
      {"+7x", -1, 1, zatoi_st::converted, 7, 2},
      {"99999999999", -1, 0, zatoi_st::overflow, 0, 11},
      {"2147483647", -1, 0, zatoi_st::converted, 2147483647, 10},
      {"-2147483648", -1, 1, zatoi_st::converted, -2147483647 - 1, 11},
      {"2147483648", -1, 0, zatoi_st::overflow, 0, 10},
      {"abc", -1, 1, zatoi_st::no_digits, 0, 0},
      {" - ", -1, 1, zatoi_st::sign_only, 0, 3},
      {"12345", 3, 0, zatoi_st::converted, 123, 3},  // the length bounds the reading
      {"", -1, 1, zatoi_st::no_digits, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts both results at a value no case expects, so a result that zatoi left unwritten would
    // show, also in the cases without a number.
    int32_t position = -9, value = -9;
    EXPECT_EQ(zatoi(c.text, c.length, c.allow_sign, &position, &value), c.status) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
}

// The build writes the devices the library ships.
TEST(ShippedDevices, QuvhelpHoldsGifJpegAndPng) {
  const std::string help = std::string(YOL_BINARY_DIR) + "/help";
  // Uses the help directory of the build, not a temporary one, so the test reads the members that
  // the build really produced.
  ASSERT_EQ(host_library_assign("SHIPHELP", help, true), 0);
  struct Case {
    const char* name;
    const char* driver;
    const char* format;
  };
  for (const Case& c : {Case{"GIF", "QUVGDGIF", "        "}, Case{"JPEG", "QUVGDIMG", "JFIF    "},
                        Case{"PNG", "QUVGDIMG", "PNG     "}}) {
    DeviceHeader h{};
    ASSERT_EQ(host_device_read("SHIPHELP", c.name, &h, nullptr, nullptr), 0) << c.name;
    // Names and formats are compared with their padding to 8 characters. GIF has a format of
    // blanks only.
    EXPECT_EQ(std::string(h.driver, 8), c.driver);
    EXPECT_EQ(std::string(h.format, 8), c.format);
  }
  host_library_deassign("SHIPHELP");
}

}  // namespace
