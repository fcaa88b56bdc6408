// The results window's notices of markup files, read back field by field by
// python's struct (the reader a client of the notices would use), padding
// included; and the content kinds of the format texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "destinations/markup/adapter/notices.h"
#include "host/core/ids.h"

namespace {

TEST(MarkupNotices, ContentKindsByFormatText) {
  struct Case {
    const char* format;
    int32_t kind;
  };
  // Format texts match in either case and with trailing blanks, but only as a whole: "HTML5" is
  // not "html", so it gets the fallback passed as second argument. The fallback 77 equals no other
  // kind in the table, so a fallback cannot be mistaken for a match.
  const Case cases[] = {{"htm", 8},      {"HTML  ", 8},  {"HTML5", 77},      {"xml", 256},  {"Csv", 0x4000},
                        {"xls", 0x4000}, {"latex", 1024}, {"troff", 0x20000}, {"", 77},      {"pyx", 0x100000},
                        {"rtf", 64}};
  for (const Case& c : cases) EXPECT_EQ(notice_content_kind(c.format, 77), c.kind) << c.format;
  EXPECT_TRUE(notice_is_rtf("RTF "));
  EXPECT_FALSE(notice_is_rtf("rtf2"));
  // Kinds 1 to 3 map to themselves and the other numbers tried map to 0.
  const int32_t kinds[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {7, 0}};
  for (const auto& k : kinds) EXPECT_EQ(notice_file_kind(k[0]), k[1]) << k[0];
}

// Runs python on the record written to a file; the script prints what it read.
std::string read_with_python(const std::vector<uint8_t>& record, const std::string& script) {
  // Without python3 the answer is a text that no expected output equals, so the comparisons fail
  // instead of passing unread.
  if (std::system("python3 -c 'import struct' > /dev/null 2>&1") != 0) return "no python";
  const auto dir = std::filesystem::temp_directory_path();
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const std::string bin = (dir / ("yol_notice_" + std::to_string(::getpid()) + ".bin")).string();
  const std::string out = bin + ".txt";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before python opens it.
  std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(record.data()),
                                             static_cast<std::streamsize>(record.size()));
  // The script stands between double quotes in the shell command, so it may use single quotes
  // only. Error output goes to the same file, which puts a python message into the failed
  // comparison.
  const std::string command = "python3 -c \"import struct,sys\nb=open('" + bin + "','rb').read()\n" + script +
                              "\" > " + out + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(bin);
  std::filesystem::remove(out);
  return text;
}

TEST(MarkupNotices, RecordsReadBackFieldByField) {
  // In all, 20 bytes of header, 10 for the path with its terminator, 6 for the name with its own
  // and 4 zero bytes make 40. The length field holds 10, so it counts the terminator.
  const auto file = markup_file_notice(2, attr::file_path, "out/c.xml", "c.xml");
  EXPECT_EQ(read_with_python(file,
                             "t,k,n,z,l=struct.unpack('=5i',b[:20])\n"
                             "print(t,len(b),k,n,z,l,b[20:20+l-1].decode(),b[20+l:t-5].decode(),b[t-4:]==bytes(4))"),
            "40 40 2 527 0 10 out/c.xml c.xml True\n");
  // An empty name still takes its terminator: 20 + 2 + 1 + 4 = 27. File kind 4 is written as 0.
  const auto frame = markup_file_notice(4, attr::file_fileref, "F", "");
  EXPECT_EQ(read_with_python(frame, "print(struct.unpack('=5i',b[:20]), b[-4:]==bytes(4))"),
            "(27, 0, 526, 0, 2) True\n");
  // The path starts at 8 + 24 + 16 = 48, takes 8 bytes with its terminator and is followed by 8
  // zero bytes, which gives 64.
  const auto rtf = markup_rtf_notice(attr::file_path, "d/r.rtf");
  EXPECT_EQ(read_with_python(rtf,
                             "t,l=struct.unpack('=2i',b[:8]);z=struct.unpack('=3q',b[8:32]);"
                             "k=struct.unpack('=4i',b[32:48])\n"
                             "print(t,len(b),l,z,k,b[48:48+l-1].decode(),b[48+l:]==bytes(8))"),
            "64 64 8 (0, 0, 0) (527, 0, 0, 0) d/r.rtf True\n");
  // The 21 characters and their terminator follow 12 bytes of header, and 4 zero bytes end the
  // record: 12 + 22 + 4 = 38.
  const auto line = markup_line_notice(attr::file_path, "The file was written.");
  EXPECT_EQ(read_with_python(line, "t,k,z=struct.unpack('=3i',b[:12])\nprint(t,len(b),k,z,b[12:t-5].decode(),b[t-4:]==bytes(4))"),
            "38 38 527 0 The file was written. True\n");
}

}  // namespace
