// The external file stream over real files in a temporary directory: plain and
// record writes, reads and seeks, filerefs it assigns or is given, encodings.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "destinations/generic/text/stream_flatfile.h"
#include "host/core/anchor.h"
#include "host/core/encodings.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "hostcm/translation_tables.h"
#include "support/temp_libraries.h"
#include "text_fixture.h"

namespace flat_stream_test {
namespace fs = std::filesystem;
using textout_test::TextSession;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Runs a command on a file of ours (fixed arguments, paths we made) and
// answers its standard output.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

class FlatFileStream : public TextSession {
 protected:
  void SetUp() override {
    TextSession::SetUp();
    dir_ = fs::temp_directory_path() / ("yol_flat_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TextSession::TearDown();
  }
  Object* stream_named(const std::string& file, std::string_view terminator = "\n") {
    return new_object("yol", "stream_flatfile",
                      {item_text(attr::name, (dir_ / file).string()), item_text(attr::line_terminator, terminator)});
  }
  static Status open(Object* s, char letter, std::vector<AttributeItem> extra = {}) {
    std::vector<AttributeItem> items{item_of(0, ty::byte)};
    items[0].v.b = static_cast<int8_t>(letter);
    items.insert(items.end(), extra.begin(), extra.end());
    return wobmth(s, nullptr, sel::open, size32(items.size()), items.data());
  }
  static Status write_flag(Object* s, std::string bytes, int16_t flag) {
    AttributeItem w[] = {item_ptr(attr::bytes, bytes.data()), item_i64(attr::stream_length, int64_t(bytes.size())),
                         item_i32(flag, 1)};
    return wobmth(s, nullptr, sel::write, 3, w);
  }
  static Status close(Object* s) { return wobmth(s, nullptr, sel::close, 0, nullptr); }
  fs::path dir_;
};

TEST_F(FlatFileStream, RecordModeEndsRecordsAtTheMarkAndAtClose) {
  Object* s = stream_named("records.txt", "\x01");
  ASSERT_EQ(open(s, 'O'), 0);
  EXPECT_EQ(write(s, std::string("a\x01" "b")), 0);
  EXPECT_EQ(write_flag(s, "c", attr::everything), 0);  // ends the pending record "b" + "c"
  EXPECT_EQ(write(s, "d"), 0);                          // pending until the close
  EXPECT_EQ(close(s), 0);
  EXPECT_EQ(slurp(dir_ / "records.txt"), "a\nbc\nd\n");
  EXPECT_EQ(host_delete(s), 0);
}

TEST_F(FlatFileStream, PlainWritesReadsAndSeeksCountingFromOne) {
  Object* s = stream_named("plain.txt");
  ASSERT_EQ(open(s, 'o'), 0);
  ASSERT_EQ(write(s, "0123456789abcdefghijklmno\n"), 0);
  ASSERT_EQ(close(s), 0);
  EXPECT_EQ(slurp(dir_ / "plain.txt"), "0123456789abcdefghijklmno\n");

  ASSERT_EQ(wobmth(s, nullptr, sel::set_attrs, 1, std::vector{item_text(attr::name, (dir_ / "plain.txt").string())}.data()), 0);
  ASSERT_EQ(open(s, 'I'), 0);
  EXPECT_EQ(read(s, 10), "0123456789");
  EXPECT_EQ(read(s, 1), "a");  // the 11th byte comes next
  EXPECT_EQ(seek(s, 1), 0);
  EXPECT_EQ(read(s, 3), "012");
  EXPECT_EQ(seek(s, 12), 0);
  EXPECT_EQ(read(s, 2), "bc");
  EXPECT_EQ(seek(s, 0), tst::refused);
  EXPECT_EQ(count_lines_with("counts from 1; 0"), 1);
  Status end = 0;
  EXPECT_EQ(read(s, 100), "defghijklmno\n");
  EXPECT_EQ(read(s, 5, &end), "");
  EXPECT_EQ(end, fref_st::end_of_file);
  EXPECT_EQ(host_delete(s), 0);  // closes the open file first
}

TEST_F(FlatFileStream, RefusalsNameTheirReason) {
  Object* s = stream_named("never.txt");
  EXPECT_EQ(open(s, 'x'), tst::refused);
  EXPECT_EQ(count_lines_with("x is not an access of a file stream"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "never.txt"));
  AttributeItem fileref = item_of(attr::fileref, ty::text);
  EXPECT_EQ(wobmth(s, nullptr, sel::get_attrs, 1, &fileref), 0);
  EXPECT_EQ(textout::item_text_of(fileref), "");  // nothing assigned
  ASSERT_EQ(open(s, 'O'), 0);
  AttributeItem items[4] = {item_i64(0, 0), item_i64(0, 0), item_i64(0, 0), item_i64(0, 0)};
  struct Case {
    int32_t selector;
    int32_t count;
    const char* line;
  } cases[] = {
      {sel::write, 1, "at least 2 items, not 1"}, {sel::read, 2, "takes 3 items, not 2"},
      {sel::seek, 2, "takes 1 item, not 2"},      {sel::setsize, 1, "cannot be changed"},
      {sel::copy_into, 1, "cannot copy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wobmth(s, nullptr, c.selector, c.count, items), tst::refused) << c.line;
    EXPECT_EQ(count_lines_with(c.line), 1) << c.line;
  }
  EXPECT_EQ(close(s), 0);
  EXPECT_EQ(close(s), tst::refused);
  EXPECT_EQ(count_lines_with("no open file to close"), 1);
  host_delete(s);
}

// Short writes wait in the file layer: a device that takes no bytes fails
// the close, or the open that ends the file, instead of losing them quietly.
TEST_F(FlatFileStream, WriteTheSystemRefusesIsReportedWhenTheFileEnds) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Object* s = new_object("yol", "stream_flatfile", {item_text(attr::name, "/dev/full")});
  ASSERT_EQ(open(s, 'o'), 0);
  EXPECT_EQ(write(s, "lost?"), 0);
  EXPECT_EQ(close(s), st::reported);
  AttributeItem name = item_text(attr::name, "/dev/full");  // a close forgets the name
  ASSERT_EQ(wobmth(s, nullptr, sel::set_attrs, 1, &name), 0);
  ASSERT_EQ(open(s, 'o'), 0);
  EXPECT_EQ(write(s, "lost?"), 0);
  EXPECT_EQ(open(s, 'o'), st::reported);  // opened again without a close
  host_delete(s);
}

// A disk full for a moment: the one system write that fails fails the
// stream for good. Every later write and the close answer it, though the
// system would take them, so the file never ends as if nothing was lost; one
// ERROR names the file and the system's reason.
TEST_F(FlatFileStream, AWriteLostForAMomentFailsTheStreamForGood) {
  Object* s = stream_named("moment.txt");
  ASSERT_EQ(open(s, 'o'), 0);
  const std::string piece(40000, 'x');
  faults::fail_nth(faults::Site::file_write, 2);
  Status s1 = 0;
  int written = 0;
  for (; written < 10 && !failed(s1); ++written) s1 = write(s, piece);
  EXPECT_TRUE(faults::fired(faults::Site::file_write));
  faults::reset();
  EXPECT_EQ(s1, st::reported);
  EXPECT_EQ(write(s, "after the space came back\n"), st::reported);
  EXPECT_EQ(close(s), st::reported);
  EXPECT_EQ(count_lines_with("ERROR: The file "), 1) << log_;
  EXPECT_EQ(count_lines_with("moment.txt could not be written: No space left on device. Its output stops here."), 1)
      << log_;
  const std::string kept = slurp(dir_ / "moment.txt");
  EXPECT_EQ(kept.find("after"), std::string::npos);
  EXPECT_LT(kept.size(), static_cast<size_t>(written) * piece.size());
  host_delete(s);
}

// The stream keeps its failure itself: over a file layer that takes writes
// again after the one it refused, every later write and the close still
// answer the failure, and nothing written after it reaches the file.
TEST_F(FlatFileStream, AFailedWriteFailsTheStreamOverAFileThatRecovers) {
  Object* s = stream_named("recovers.txt");
  ASSERT_EQ(open(s, 'o'), 0);
  const std::string piece(40000, 'x');
  faults::fail_nth(faults::Site::passing_file_write, 2);
  Status s1 = 0;
  for (int n = 0; n < 10 && !failed(s1); ++n) s1 = write(s, piece);
  EXPECT_TRUE(faults::fired(faults::Site::passing_file_write));
  faults::reset();
  EXPECT_EQ(s1, st::reported);
  EXPECT_EQ(write(s, std::string(70000, 'a') + "after the space came back\n"), st::reported);
  EXPECT_EQ(close(s), st::reported);
  EXPECT_EQ(count_lines_with("recovers.txt could not be written: No space left on device."), 1) << log_;
  EXPECT_EQ(slurp(dir_ / "recovers.txt").find("after"), std::string::npos);
  host_delete(s);
}

// A file that cannot be opened says which file and why, once; closing the
// stream then says nothing more.
TEST_F(FlatFileStream, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  Object* s = stream_named("no/such/dir/x.txt");
  EXPECT_EQ(open(s, 'o'), st::reported);
  EXPECT_EQ(count_lines_with("x.txt could not be opened: No such file or directory."), 1) << log_;
  EXPECT_EQ(close(s), st::reported);
  EXPECT_EQ(count_lines_with("ERROR:"), 1) << log_;
  host_delete(s);
}

// One writer per file: a second stream on a file another stream writes is
// refused with both named, and the first keeps writing.
TEST_F(FlatFileStream, ASecondWriterOfAFileIsRefusedAndTheFirstGoesOn) {
  Object* first = stream_named("one.txt");
  Object* second = stream_named("one.txt");
  {
    FileWriterLabel label("HTML");
    ASSERT_EQ(open(first, 'o'), 0);
  }
  ASSERT_EQ(write(first, "first\n"), 0);
  {
    FileWriterLabel label("HTML(TWO)");
    EXPECT_EQ(open(second, 'o'), st::reported);
  }
  EXPECT_EQ(count_lines_with("one.txt is written already by HTML; HTML(TWO) cannot write it too."), 1) << log_;
  ASSERT_EQ(write(first, "still first\n"), 0);
  EXPECT_EQ(close(first), 0);
  EXPECT_EQ(slurp(dir_ / "one.txt"), "first\nstill first\n");
  // Once the first has closed the file, it may be written again.
  EXPECT_EQ(open(second, 'o'), 0);
  EXPECT_EQ(close(second), 0);
  host_delete(first);
  host_delete(second);
}

TEST_F(FlatFileStream, GivenFilerefStaysAssignedAnAssignedOneIsReleased) {
  char given[8];
  std::memcpy(given, "MYOUT   ", 8);
  ASSERT_EQ(xxrasgn(given, (dir_ / "given.txt").string()), 0);
  Object* by_ref = new_object("yol", "stream_flatfile", {item_text(attr::fileref, "myout")});
  ASSERT_EQ(open(by_ref, 'O'), 0);
  ASSERT_EQ(write(by_ref, "kept\n"), 0);
  ASSERT_EQ(close(by_ref), 0);
  std::string path;
  EXPECT_EQ(xxrpath(given, &path), 0);  // still assigned
  EXPECT_EQ(slurp(dir_ / "given.txt"), "kept\n");
  host_delete(by_ref);

  Object* by_name = stream_named("named.txt");
  ASSERT_EQ(open(by_name, 'O'), 0);
  AttributeItem ref = item_of(attr::fileref, ty::text);
  ASSERT_EQ(wobmth(by_name, nullptr, sel::get_attrs, 1, &ref), 0);
  char assigned[8];
  std::memcpy(assigned, textout::item_text_of(ref).data(), 8);
  EXPECT_EQ(xxrpath(assigned, &path), 0);
  EXPECT_EQ(path, (dir_ / "named.txt").string());
  ASSERT_EQ(close(by_name), 0);
  EXPECT_EQ(xxrpath(assigned, &path), fref_st::not_assigned);  // released at close
  host_delete(by_name);
  xxrdasg(given);
}

TEST_F(FlatFileStream, MemberOfADirectoryFilerefAndBadNames) {
  char dir[8];
  std::memcpy(dir, "OUTDIR  ", 8);
  ASSERT_EQ(xxrasgn(dir, dir_.string()), 0);
  Object* s = new_object("yol", "stream_flatfile", {item_text(attr::name, "member.html"),
                                                    item_text(attr::path, "outdir"),
                                                    item_i32(attr::path_kind, attr::fileref)});
  ASSERT_EQ(open(s, 'O'), 0);
  ASSERT_EQ(write(s, "m"), 0);
  ASSERT_EQ(close(s), 0);
  EXPECT_EQ(slurp(dir_ / "member.html"), "m");
  host_delete(s);
  for (const char* member : {"../escape.html", "a/b.html", ".."}) {
    char ref[8];
    std::memset(ref, ' ', 8);
    EXPECT_EQ(xxrasgl(ref, dir, member), fref_st::bad_name) << member;
  }
  char bad[8];
  std::memcpy(bad, "A/B     ", 8);
  EXPECT_EQ(xxrasgn(bad, "/tmp/x"), fref_st::bad_name);
  xxrdasg(dir);
}

// The encoding rule of the open, as the options record shows it.
TEST_F(FlatFileStream, EncodingsAreWrittenByTheFileLayer) {
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC\n";  // café €
  struct Case {
    const char* encoding;
    const char* option;
    const char* iconv_to;  // empty: the bytes as given
    bool bom;
  } cases[] = {
      {"UTF-8", "", "", false},
      {"UTF-16LE", "", "UTF-16LE", false},
      {"UTF-16BE", "", "UTF-16BE", false},
      {"utf-16", "XML", "UTF-16LE", true},  // a bare six-character name in XML gets the byte-order mark
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = "enc" + std::to_string(n++) + ".txt";
    Object* s = stream_named(file);
    ASSERT_EQ(open(s, 'O', {item_text(attr::encoding_name, c.encoding), item_text(attr::stream_option_text, c.option)}),
              0)
        << c.encoding;
    // Written in two pieces that cut the euro sign in half.
    ASSERT_EQ(write(s, text.substr(0, 7)), 0);
    ASSERT_EQ(write(s, text.substr(7)), 0);
    ASSERT_EQ(close(s), 0);
    host_delete(s);
    const fs::path src = dir_ / "source.txt";
    std::ofstream(src, std::ios::binary) << text;
    std::string expected = *c.iconv_to ? run("iconv -f UTF-8 -t " + std::string(c.iconv_to) + " '" + src.string() + "'")
                                       : text;
    if (c.bom) expected = "\xFF\xFE" + expected;
    EXPECT_EQ(slurp(dir_ / file), expected) << c.encoding;
    if (c.bom) {
      EXPECT_EQ(run("od -An -tx1 -N2 '" + (dir_ / file).string() + "'"), " ff fe\n");
    }
  }
  Object* s = stream_named("unknown.txt");
  EXPECT_EQ(open(s, 'O', {item_text(attr::encoding_name, "KLINGON-8")}), tst::refused);
  EXPECT_EQ(count_lines_with("The encoding KLINGON-8 is not known"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "unknown.txt"));
  host_delete(s);
}

// A temporary file lives in WORK under the stream's name while it is open and
// goes with its fileref at close; a track that cannot be made or prepared
// fails the open with its line and assigns nothing.
TEST_F(FlatFileStream, TemporaryFileUnderTheStreamsName) {
  Object* s = new_object("yol", "stream_flatfile", {item_text(attr::name, "scratch")});
  ASSERT_EQ(open(s, 'O', {item_i32(attr::temporary_file, 1)}), 0);
  ASSERT_EQ(write(s, "gone soon\n"), 0);
  char ref[8];
  std::memcpy(ref, "SCRATCH ", 8);
  std::string path;
  ASSERT_EQ(xxrpath(ref, &path), 0);
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(host_library_path("WORK")));
  ASSERT_EQ(close(s), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(xxrpath(ref, &path), fref_st::not_assigned);

  struct Case {
    int64_t failing;  // the allocation that fails
    const char* line;
  } cases[] = {{1, "can't create token track"}, {2, "can't initialize token track"}};
  host_delete(s);
  for (const Case& c : cases) {
    Object* again = new_object("yol", "stream_flatfile", {item_text(attr::name, "scratch")});
    faults::fail_nth(faults::Site::pool_allocation, c.failing);
    EXPECT_EQ(open(again, 'O', {item_i32(attr::temporary_file, 1)}), st::reported) << c.line;
    faults::reset();
    EXPECT_EQ(count_lines_with(c.line), 1) << c.line;
    EXPECT_EQ(xxrpath(ref, &path), fref_st::not_assigned) << c.line;
    host_delete(again);
  }
}

// A file opened for input with an encoding is read as UTF-8; bare UTF-16 goes
// by its byte-order mark. Bytes that are not of the encoding fail the read
// rather than coming through as something else.
TEST_F(FlatFileStream, EncodedFilesAreDecodedOnRead) {
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC\n";  // café €
  using namespace std::string_literals;  // the UTF-16 bytes hold zeros
  const std::string le = "c\0a\0f\0\xE9\0 \0\xAC\x20\n\0"s;
  const std::string be = "\0c\0a\0f\0\xE9\0 \x20\xAC\0\n"s;
  struct Case {
    const char* label;
    std::string bytes;
    const char* encoding;
    const char* option;
  } cases[] = {
      {"UTF-16LE", le, "UTF-16LE", ""},
      {"UTF-16BE", be, "UTF-16BE", ""},
      {"bare, little-endian mark", "\xFF\xFE" + le, "utf-16", "XML"},
      {"bare, big-endian mark", "\xFE\xFF" + be, "utf-16", "XML"},
      {"bare, no mark", le, "utf-16", "XML"},
      {"Latin-1", "caf\xE9 \n", "latin1", ""},
      {"UTF-8", text, "UTF-8", ""},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "in.txt", std::ios::binary) << c.bytes;
    Object* s = stream_named("in.txt");
    ASSERT_EQ(open(s, 'I', {item_text(attr::encoding_name, c.encoding), item_text(attr::stream_option_text, c.option)}),
              0)
        << c.label;
    const std::string expected = std::string_view(c.label) == "Latin-1" ? "caf\xC3\xA9 \n" : text;
    EXPECT_EQ(read(s, 3), expected.substr(0, 3)) << c.label;
    EXPECT_EQ(read(s, 100), expected.substr(3)) << c.label;
    EXPECT_EQ(seek(s, 1), 0) << c.label;  // from the start again, mark and all
    EXPECT_EQ(read(s, 100), expected) << c.label;
    host_delete(s);
  }

  struct Bad {
    const char* label;
    std::string bytes;
    const char* encoding;
  } bad[] = {
      {"cut off inside a character", "c\0a"s, "UTF-16LE"},
      {"not UTF-16 at all", "\0\xD8\0\0"s, "UTF-16LE"},  // a lone high surrogate
  };
  for (const Bad& b : bad) {
    std::ofstream(dir_ / "bad.txt", std::ios::binary) << b.bytes;
    Object* s = stream_named("bad.txt");
    ASSERT_EQ(open(s, 'I', {item_text(attr::encoding_name, b.encoding)}), 0) << b.label;
    Status st = 0;
    read(s, 100, &st);
    EXPECT_EQ(st, tst::refused) << b.label;
    host_delete(s);
  }
}

// A translation table changes the bytes written in a single-byte or UTF-8
// session; in a double-byte session it would tear characters apart and is
// left alone.
TEST_F(FlatFileStream, TranslationTableFollowsTheSessionsEncoding) {
  testing_support::TempLibraries libraries("flattab");
  uint8_t shift[256];
  for (int i = 0; i < 256; ++i) shift[i] = static_cast<uint8_t>(i == 'a' ? 'b' : i);
  ASSERT_EQ(zputttb("SHIFTA  ", shift, nullptr), 0);
  const struct {
    int32_t session;
    const char* written;
  } cases[] = {{enccode::utf8, "bbc\n"}, {3, "bbc\n"}, {15, "abc\n"}};
  for (const auto& c : cases) {
    ASSERT_EQ(host_session_encoding_set(c.session), 0);
    Object* s = new_object("yol", "stream_flatfile",
                           {item_text(attr::name, (dir_ / "tab.txt").string()), item_text(attr::line_terminator, "\n"),
                            item_text(attr::translation_table, "SHIFTA")});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(open(s, 'O'), 0);
    std::string bytes = "abc\n";  // the table is applied in the caller's bytes
    EXPECT_EQ(write(s, bytes), 0);
    EXPECT_EQ(close(s), 0);
    EXPECT_EQ(slurp(dir_ / "tab.txt"), c.written) << c.session;
    EXPECT_EQ(host_delete(s), 0);
  }
  ASSERT_EQ(host_session_encoding_set(enccode::utf8), 0);
}

}  // namespace
