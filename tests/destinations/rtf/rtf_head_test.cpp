// The fixed parts of an RTF file and the file's temporary sibling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "destinations/rtf/document/rtf_file.h"
#include "destinations/rtf/document/rtf_head.h"
#include "host/core/encodings.h"
#include "support/crash_child.h"
#include "string_sink.h"

namespace {

using rtf_test::StringSink;

// The session encoding decides both the code page and the languages: UTF-8 gives 1252 with 1033,
// encoding 10 gives 1251 with 1049. The colour entries take their values from the fixed table by
// index.
TEST(RtfHead, HeaderDeclaresTheSessionsCodePage) {
  EXPECT_EQ(rtf_header(RtfCharset::for_session(enccode::utf8)),
            "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033");
  EXPECT_EQ(rtf_header(RtfCharset::for_session(10)), "{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\deflang1049\\deflangfe1049");
  EXPECT_EQ(rtf_colour_entry(kRtfFixedColours[15]), "\\red192\\green192\\blue192;");
  EXPECT_EQ(rtf_colour_entry(kRtfFixedColours[0]), "\\red0\\green0\\blue0;");
}

// The fourth member of RtfInfo chooses between the fixed texts, written without a creation time,
// and the caller's own title, author, operator and time.
TEST(RtfHead, InformationGroup) {
  const RtfCharset cs = RtfCharset::for_session(enccode::utf8);
  StringSink fixed;
  ASSERT_EQ(rtf_info_group(fixed, cs, RtfInfo{"", "", "", true, {}}), 0);
  EXPECT_EQ(fixed.bytes,
            "{\\info{\\title V# Quv System Output}{\\author Quv Version #}{\\operator Quv Version #}{\\version1}}\n"
            "\\widowctrl\\ftnbj\\aenddoc\\formshade\\viewkind1\\viewscale100\\pgbrdrhead\\pgbrdrfoot\\fet0");
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 must be written as yr2026 and
  // mo12.
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 15, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 7;
  StringSink user;
  ASSERT_EQ(rtf_info_group(user, cs, RtfInfo{"A {b}\\c", "Z\xc3\xbcrich", "op", false, t}), 0);
  // The caller's texts are escaped for the code page: the two UTF-8 bytes of the u-umlaut become
  // the single byte fc of 1252.
  EXPECT_NE(user.bytes.find("{\\title A \\{b\\}\\\\c}{\\author Z\\'fcrich}{\\operator op}"), std::string::npos);
  EXPECT_NE(user.bytes.find("{\\creatim\\yr2026\\mo12\\dy15\\hr9\\min5\\sec7}"), std::string::npos);
}

// The paper size is the first two numbers plus the margins: 10000 + 1000 + 900 = 11900 wide and
// 14000 + 800 + 700 = 15500 high. A start number of 0 or 1 writes nothing.
TEST(RtfHead, PageSetupAndNumbering) {
  EXPECT_EQ(rtf_page_setup({10000, 14000, 1000, 900, 800, 700}),
            "\\paperw11900\\paperh15500\\margl1000\\margr900\\margt800\\margb700");
  EXPECT_EQ(rtf_page_number_start(1), "");
  EXPECT_EQ(rtf_page_number_start(0), "");
  EXPECT_EQ(rtf_page_number_start(3), "\\pgnstart3");
}

// The next name carries the last number plus one, so 9 gives out10; a negative number, like 0,
// leads to 1.
TEST(RtfHead, NextFileNames) {
  EXPECT_EQ(rtf_next_file_name("out", -1, ".rtf"), "out1.rtf");
  EXPECT_EQ(rtf_next_file_name("out", 9, ".rtf"), "out10.rtf");
  EXPECT_EQ(rtf_next_file_name("r0", 0, ""), "r01");  // the stem keeps its own digits
}

// Each test gets a directory named after the process id, which keeps parallel processes apart.
// TearDown removes it with whatever a test left inside.
class RtfFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("rtf_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(RtfFileTest, TheTargetAppearsOnlyWhenCommitted) {
  const std::string target = (dir_ / "out.rtf").string();
  {
    RtfFile file(target);
    // The temporary stream closes at the end of the statement, so the bytes are in the part file
    // before commit is called.
    std::ofstream(file.part()) << "{\\rtf1}";
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(file.commit(), 0);  // once
  }
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(target + ".part"));
  {
    RtfFile file((dir_ / "left.rtf").string());
    std::ofstream(file.part()) << "{\\rtf1";
  }  // never committed: the part goes, no target
  EXPECT_FALSE(std::filesystem::exists(dir_ / "left.rtf"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "left.rtf.part"));
  // The directory "no" does not exist, so no part file can be made there and commit has to report
  // a failure.
  RtfFile missing((dir_ / "no" / "x.rtf").string());
  EXPECT_LT(missing.commit(), 0);
}

TEST_F(RtfFileTest, AKilledWriterLeavesNoTarget) {
  const std::string target = (dir_ / "killed.rtf").string();
  // The writer runs in a child process that is killed, so no destructor can tidy up. What is
  // tested is that the unfinished bytes were never under the target's name.
  testing_support::kill_while_writing([&] {
    static RtfFile* file = new RtfFile(target);  // never ends: the child is killed holding it
    std::ofstream(file->part()) << "{\\rtf1\\ansi";
    return true;
  });
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
