// Page X of Y: the recorder keeps what is drawn on a capture device until the
// count is known, then draws it with the count filled in and its groups
// aligned; the work file's records read back as written. And the printer's
// inline functions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "destinations/printer/document/inline_functions.h"
#include "destinations/printer/pages/page_recorder.h"
#include "destinations/printer/pages/page_records.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "host/core/narrowing.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/graphics/printer_device.h"
#include "printer_fixture.h"

namespace {

// Drives a PageRecorder directly on a capture device, without a printer document. Tests draw
// through the device's ordinary calls. While a recording runs these go to its work file, and a
// replay or play sends them to the device, where host_draw_ops shows them.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    host_printer_describe(PrinterDescription{});
    ASSERT_EQ(yuggpre(0, &device_), 0);
    FontDescription request{};
    request.words[fontword::family] = 2;
    request.words[fontword::size] = 100;
    request.words[fontword::weight] = 4;
    request.words[fontword::style] = 1;
    request.words[fontword::width] = 2;
    ASSERT_EQ(yugdgtf(device_, &request, &font_), 0);
  }
  // The recorder goes first because it may still hold the device's entries. The font is freed
  // next, while its device is open, and the device is closed last. Null checks cover a SetUp that
  // stopped early.
  void TearDown() override {
    recorder_.reset();
    if (font_) yugdfrf(device_, font_);
    if (device_) yuggcls(device_);
  }
  // The ASSERT leaves this helper, not the calling test. A recorder from an earlier round is
  // destroyed by the assignment, after the new one has started, so that earlier recording must
  // already have been replayed or finished.
  void start() {
    Status s = 0;
    recorder_ = PageRecorder::start(device_, &s);
    ASSERT_TRUE(recorder_) << s;
  }
  // Can be called during a recording too. There a count placeholder measures as the room reserved
  // for it, and a group mark as 0.
  int32_t width(const std::string& text) {
    int32_t a = 0, d = 0, w = 0;
    EXPECT_EQ(yugdtxs(device_, font_, text.data(), size32(text.size()), &a, &d, &w), 0);
    return w;
  }
  // The length is passed explicitly, so control bytes such as \x03 travel as part of the text. The
  // height is the same for all calls because the tests look at horizontal positions.
  void text(int32_t x, const std::string& t) {
    EXPECT_EQ(yugtext(device_, x, 500, t.data(), size32(t.size())), 0);
  }
  std::vector<DrawOp> texts() const {
    std::vector<DrawOp> out;
    for (const DrawOp& o : host_draw_ops(device_))
      if (o.op == drawop::text) out.push_back(o);
    return out;
  }

  PrinterDevice* device_ = nullptr;
  DeviceFont* font_ = nullptr;
  std::unique_ptr<PageRecorder> recorder_;
  // The text whose width is reserved for the count while it is still unknown.
  const std::string room_{kPgofCountRoom};
};

// One flush followed by more text makes two pages: the page left open at the end is counted as
// well, so the placeholder becomes "2".
TEST_F(Recorder, NothingReachesTheDeviceUntilTheReplayAndTheLastPageCounts) {
  start();
  EXPECT_EQ(yugfont(device_, font_), 0);
  text(100, "first");
  EXPECT_EQ(yugflsh(device_), 0);
  // The bytes \x03 and '@' stand for the page count. The hex escape ends at '@' because that is
  // not a hex digit.
  text(100, std::string("of \x03@", 5));
  EXPECT_TRUE(host_draw_ops(device_).empty()) << "recorded, not drawn";
  // A call that cannot be replayed is refused at once, so the caller learns of it while drawing.
  EXPECT_EQ(yugpblt(device_), gdev::unsupported) << "pixels cannot be kept";
  int32_t pages = 0;
  ASSERT_EQ(recorder_->replay(&pages), 0);
  EXPECT_EQ(pages, 2) << "the unended last page counts";
  const std::vector<DrawOp> drawn = texts();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, "first");
  EXPECT_EQ(drawn[1].text, "of 2") << "a placeholder outside a group draws as the count";
  EXPECT_EQ(PageRecorder::of(device_), nullptr) << "the device has its own entries back";
}

// A recording finished first can be drawn after one made later: the device
// gets the calls in the order the recordings are played, each with the count
// it is given, and a font freed in the later one still draws the earlier.
TEST_F(Recorder, RecordingsPlayInTheOrderAskedWithTheCountGiven) {
  start();
  EXPECT_EQ(yugfont(device_, font_), 0);
  text(100, std::string("body of \x03@", 10));
  EXPECT_EQ(yugflsh(device_), 0);
  int32_t body_pages = 0;
  // Finishing ends the recording and gives its page count without drawing. The recorded pages stay
  // with the object until play is called.
  ASSERT_EQ(recorder_->finish(&body_pages), 0);
  EXPECT_EQ(body_pages, 1);
  EXPECT_EQ(PageRecorder::of(device_), nullptr) << "finished: the device has its own entries back";
  Status s = 0;
  // The device is free again, so a second recording can start while the first still waits to be
  // played.
  std::unique_ptr<PageRecorder> front = PageRecorder::start(device_, &s);
  ASSERT_TRUE(front) << s;
  EXPECT_EQ(yugfont(device_, font_), 0);
  text(100, "front");
  EXPECT_EQ(yugflsh(device_), 0);
  int32_t front_pages = 0;
  ASSERT_EQ(front->finish(&front_pages), 0);
  EXPECT_TRUE(host_draw_ops(device_).empty()) << "nothing drawn before the plays";
  // The count comes from the caller and not from the recording: both have one page, yet the
  // placeholder draws as "7".
  ASSERT_EQ(front->play(7), 0);
  ASSERT_EQ(recorder_->play(7), 0);
  EXPECT_NE(recorder_->play(7), 0) << "a recording plays once";
  const std::vector<DrawOp> drawn = texts();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, "front");
  EXPECT_EQ(drawn[1].text, "body of 7");
}

TEST_F(Recorder, GroupsKeepTheEdgeTheirAlignmentSays) {
  const std::string placeholder("\x03@", 2);
  struct Case {
    char align;
    int32_t times_half;  // of the difference between the room laid out and "12"
  } cases[] = {{'R', 2}, {'C', 1}, {'L', 0}};
  // The difference between the reserved room and "12" is shared out by alignment. 'R' moves the
  // group right by all of it, so its right edge stays; 'C' moves it by half; 'L' leaves the start
  // where it was.
  for (const Case& c : cases) {
    start();
    EXPECT_EQ(yugfont(device_, font_), 0);
    // Twelve pages give a count of two digits. The last page is not flushed and still counts.
    for (int page = 1; page <= 12; ++page) {
      EXPECT_EQ(width(placeholder), width(room_)) << "measured as the room laid out for it";
      EXPECT_EQ(width(std::string("\x03<R", 3)), 0);
      // The group's opening mark carries the alignment letter. Neither this mark nor the closing
      // one is drawn as text.
      text(0, std::string("\x03<", 2) + c.align);
      text(1000, "Page ");
      text(1000 + width("Page "), placeholder);
      text(1000 + width("Page ") + width(room_), "!");
      text(0, std::string("\x03>", 2));
      if (page < 12) {
        EXPECT_EQ(yugflsh(device_), 0);
      }
    }
    // The device is shared by the three rounds and keeps its earlier calls, so the new ones are
    // counted from here: 12 pages with 3 texts make 36.
    const size_t before = texts().size();
    int32_t pages = 0;
    ASSERT_EQ(recorder_->replay(&pages), 0);
    ASSERT_EQ(pages, 12);
    const int32_t change = width(room_) - width("12");
    const std::vector<DrawOp> drawn = texts();
    ASSERT_EQ(drawn.size(), before + 36) << c.align;
    // times_half counts halves, so 2 gives the full change, 1 half of it and 0 none.
    const int32_t shift = change * c.times_half / 2;
    // The last page's three texts are "Page ", the count and "!".
    const size_t last = drawn.size() - 3;
    EXPECT_EQ(drawn[last].a[0], 1000 + shift) << c.align;
    EXPECT_EQ(drawn[last + 1].text, "12");
    EXPECT_EQ(drawn[last + 1].a[0], 1000 + width("Page ") + shift) << c.align;
    // The text after the count closes up by the unused room as well as moving with the group. For
    // 'R' the two cancel and "!" stays in place; for 'L' it moves left by the whole change.
    EXPECT_EQ(drawn[last + 2].a[0], 1000 + width("Page ") + width(room_) + shift - change) << c.align;
  }
}

// "Page X of Y" of a document of 1,200 pages: whichever edge the group
// keeps, it stays inside the room it was laid out in, clear of what stands
// beside it.
TEST_F(Recorder, AFourDigitCountStaysInsideTheRoomLaidOut) {
  const std::string placeholder("\x03@", 2);
  for (char align : {'R', 'C', 'L'}) {
    start();
    EXPECT_EQ(yugfont(device_, font_), 0);
    // 1199 flushes and the page left open afterwards make 1200 pages.
    for (int page = 1; page < 1200; ++page) EXPECT_EQ(yugflsh(device_), 0);
    text(0, std::string("\x03<", 2) + align);
    text(1000, "Page 1200 of ");
    text(1000 + width("Page 1200 of "), placeholder);
    text(0, std::string("\x03>", 2));
    // The right limit is the lead text plus the reserved room, measured during the recording while
    // the placeholder is still unresolved.
    const int32_t room_end = 1000 + width("Page 1200 of ") + width(room_);
    int32_t pages = 0;
    ASSERT_EQ(recorder_->replay(&pages), 0);
    ASSERT_EQ(pages, 1200);
    const std::vector<DrawOp> drawn = texts();
    ASSERT_GE(drawn.size(), 2u);
    // The group is the last thing drawn, so the final two texts are its lead and its count.
    const DrawOp& lead = drawn[drawn.size() - 2];
    const DrawOp& count = drawn.back();
    ASSERT_EQ(count.text, "1200");
    EXPECT_GE(lead.a[0], 1000) << align << ": not left of where the group was laid out";
    EXPECT_LE(count.a[0] + width("1200"), room_end) << align << ": not right of its room";
  }
}

// The log asked for: a file of its own name in the directory given, its first
// and last lines, one line for each call in between; a directory that
// cannot take it stops the recording before it starts.
TEST_F(Recorder, TheLogHasALineForEveryCallBetweenItsFirstAndLast) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("yol_pgof_log_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string directory = dir.string();
  Status s = 0;
  recorder_ = PageRecorder::start(device_, &s, &directory);
  ASSERT_TRUE(recorder_) << s;
  const std::string path = recorder_->log().path();
  EXPECT_EQ(std::filesystem::path(path).parent_path(), dir);
  EXPECT_EQ(yugfont(device_, font_), 0);
  text(100, "Hello");
  EXPECT_EQ(yugrect(device_, 1, 2, 30, 40, 1), 0);
  EXPECT_EQ(yugflsh(device_), 0);
  // The refused call must still leave a line in the log.
  EXPECT_EQ(yugpblt(device_), gdev::unsupported);
  int32_t pages = 0;
  // The log is read after the replay, when its last line has been written.
  ASSERT_EQ(recorder_->replay(&pages), 0);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> wanted = {PageLog::kFirstLine,
                                           "Select font 0",
                                           "Write string \"Hello\" at 100,500",
                                           "Draw rectangle from 1,2 of size 30x40 filled 1",
                                           "Flush easel",
                                           "pblt - NOT SUPPORTED",
                                           PageLog::kLastLine};
  EXPECT_EQ(lines, wanted);
  // The first recorder is released before the next start, so the null result below is due to the
  // directory alone.
  recorder_.reset();
  const std::string missing = (dir / "no such directory").string();
  EXPECT_EQ(PageRecorder::start(device_, &s, &missing), nullptr);
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(PageRecorder::of(device_), nullptr) << "the device draws directly";
  std::filesystem::remove_all(dir);
}

// An image drawn on three pages is copied once, when it is first drawn; the
// replay draws every page's from the copy even when the file drawn from is
// gone by then, and the copy goes when the recording ends.
TEST_F(Recorder, AnImageIsCopiedOnceAndEveryPageDrawsFromTheCopy) {
  const std::filesystem::path source =
      std::filesystem::temp_directory_path() / ("yol_pgof_image_" + std::to_string(getpid()) + ".png");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the image is first drawn.
  std::ofstream(source, std::ios::binary) << "picture bytes";
  start();
  DeviceImage image;
  image.file = source.string();
  image.natural_width = image.natural_height = 10;
  // The same image is begun and drawn on each of the three pages, which is what could lead to
  // three copies.
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(yugbime(device_, &image), 0);
    EXPECT_EQ(yugwime(&image, 0, 0, device_, 100, 100, 10, 10, 0), 0);
    EXPECT_EQ(yugflsh(device_), 0);
  }
  // Asked for before the replay, because the copy is deleted with the recording and its path is
  // needed for the last check.
  const std::string copy = recorder_->image_file(0);
  EXPECT_NE(copy, image.file);
  std::ifstream kept(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "picture bytes");
  // With the source gone, the three images drawn below must come from the copy.
  std::filesystem::remove(source);
  int32_t pages = 0;
  ASSERT_EQ(recorder_->replay(&pages), 0);
  int drawn = 0;
  for (const DrawOp& o : host_draw_ops(device_)) drawn += o.op == drawop::image ? 1 : 0;
  EXPECT_EQ(drawn, 3);
  EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy goes with the recording";
}

TEST_F(Recorder, AWorkFileWithoutItsEndIsDamagedAndWhatCameBeforeIsDrawn) {
  start();
  EXPECT_EQ(yugfont(device_, font_), 0);
  text(10, "kept");
  // Cuts off the end of the work file, as if writing had stopped midway. The replay draws the
  // records it can read and then reports the damage, so a caller must check the status even when
  // pages have appeared.
  recorder_->cut_end_for_test();
  int32_t pages = 0;
  EXPECT_EQ(recorder_->replay(&pages), pgofst::damaged);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_EQ(texts()[0].text, "kept");
}

TEST_F(Recorder, AMarkWithNestedListsReadsBackAsWritten) {
  // The value kind says which members count: a view uses a point and a zoom, a name or string a
  // text and a length, a list its items and a count, a rectangle a point and a size.
  PdfmarkItem inner[2];
  inner[0].key = "XYZ", inner[0].key_length = 3, inner[0].value_kind = markvalue::view;
  inner[0].value.point = {10, 20}, inner[0].extra.zoom = 0;
  inner[1].key = "S", inner[1].key_length = 1, inner[1].value_kind = markvalue::name;
  inner[1].value.text = "URI", inner[1].extra.length = 3;
  PdfmarkItem outer[4];
  outer[0].key = "Title", outer[0].key_length = 5, outer[0].value_kind = markvalue::string;
  // The nine characters include brackets and a backslash, which have a meaning of their own inside
  // a PostScript string.
  outer[0].value.text = "A (b) \\ c", outer[0].extra.length = 9;
  outer[1].key = "View", outer[1].key_length = 4, outer[1].value_kind = markvalue::list;
  // The list points at the inner array without owning it, so that array must live as long as the
  // mark is used.
  outer[1].value.items = inner, outer[1].extra.count = 2;
  outer[2].key = "Rect", outer[2].key_length = 4, outer[2].value_kind = markvalue::rect;
  outer[2].value.point = {1, 2}, outer[2].extra.size = {30, 40};
  outer[3].key = "Count", outer[3].key_length = 5, outer[3].value_kind = markvalue::integer;
  // A negative number checks that the sign survives writing and reading.
  outer[3].value.integer = -3;
  PdfmarkSpec mark;
  mark.kind = markkind::out;
  mark.subtype = "Link", mark.subtype_length = 4;
  mark.items = outer, mark.item_count = 4;
  std::string bytes;
  ASSERT_EQ(pgof_write_mark(mark, &bytes), 0);
  PdfmarkSpec back;
  // Filled together with the mark read back, and kept in scope for as long as that mark is used.
  PgofMarkStore keep;
  ASSERT_EQ(pgof_read_mark(bytes, &back, &keep), 0);
  Status s1 = 0, s2 = 0;
  // The marks are compared by the output they produce, because the pointers in the two structures
  // differ even when their contents agree.
  EXPECT_EQ(pdfmark_pieces(nullptr, back, &s2), pdfmark_pieces(nullptr, mark, &s1));
  EXPECT_EQ(s1, 0);
  // Without its last byte the mark must be refused, not read in part.
  EXPECT_NE(pgof_read_mark(bytes.substr(0, bytes.size() - 1), &back, &keep), 0) << "a cut mark is refused";

  // Through the recorder to the device.
  start();
  // A mark travels through the text call: both coordinates hold the mark position, the length is
  // -1 and the text pointer is really the address of the PdfmarkSpec.
  EXPECT_EQ(yugtext(device_, kMarkPosition, kMarkPosition, reinterpret_cast<const char*>(&mark), -1), 0);
  int32_t pages = 0;
  ASSERT_EQ(recorder_->replay(&pages), 0);
}

// A document that records its pages draws them at its end; a replay that
// fails is reported and leaves no file claimed whole.
class PageOfDocument : public printer_test::PrinterTest {
 protected:
  // Opens a document with printed contents, which makes it record its pages, and writes one
  // paragraph. ASSERT cannot be used in a function that returns a value, so a failed creation is
  // answered with null and the callers check for it.
  Object* started(const std::string& name) {
    Object* doc = printer_document(name, {item_i32(attr::contents_flag, 1)});
    EXPECT_NE(doc, nullptr);
    if (!doc) return nullptr;
    EXPECT_EQ(::send(doc, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
    EXPECT_NE(pso_doc(doc)->recorder, nullptr) << "printed contents want the pages recorded";
    const Status s = ::send(doc, sel::paragraph_start, item_text(attr::cell_text, "Recorded words"));
    EXPECT_EQ(failed(s) ? s : ::send(doc, sel::paragraph_end), 0) << log_;
    return doc;
  }
};

TEST_F(PageOfDocument, TheRecordedPagesReachTheFileAtTheEnd) {
  Object* doc = started("whole.ps");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(::send(doc, sel::doc_end), 0) << log_;
  // Ending the document draws the recorded pages and releases the recorder.
  EXPECT_EQ(pso_doc(doc)->recorder, nullptr);
  host_delete(doc);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "whole.ps"));
  // The readers are outside programs. Without them the test is skipped here, after the checks on
  // the document and its file have run.
  if (!testing_support::have("pdftotext") || !testing_support::have("ps2pdf")) GTEST_SKIP() << "readers missing";
  ASSERT_TRUE(postscript_to_pdf("whole"));
  EXPECT_NE(testing_support::run("pdftotext " + (dir_ / "whole.pdf").string() + " -").find("Recorded words"),
            std::string::npos);
}

TEST_F(PageOfDocument, AFailedReplayIsReportedAndLeavesNoFile) {
  Object* doc = started("cut.ps");
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(pso_doc(doc)->recorder, nullptr);
  // With the end of the work file cut off, the replay inside doc_end fails. The failure must show
  // as a status, as one message in the log and, once the document is deleted, as a missing file.
  pso_doc(doc)->recorder->cut_end_for_test();
  EXPECT_NE(::send(doc, sel::doc_end), 0) << "the failure reaches the document";
  EXPECT_EQ(count_in_log("could not be drawn again"), 1) << log_;
  host_delete(doc);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cut.ps")) << "not claimed complete";
}

// The vertical moves come in pairs that cancel: -7y and 7y around a superscript, 5y and -5y around
// a subscript. Names are matched by case, so "Super" is unknown and comes back in braces with its
// argument. "lastpage" gives the count placeholder that the recorder fills in later.
TEST(PrinterInlineFunctions, ExpandToTheirEscapes) {
  InlineContext c;
  c.size = 10;
  c.page = 4;
  c.entry_page = 17;
  c.entry_level = 2;
  c.indent = 30;
  // The escape byte is kept as a separate string because a digit written straight after \x03 in a
  // literal would be read as part of the hex escape.
  const std::string esc(1, '\x03');
  const struct {
    const char* name;
    const char* argument;
    std::string expected;
  } cases[] = {
      {"super", "2", esc + "S={font_size=1.33ex}" + esc + "-7y2" + esc + "7y" + esc + "S={}"},
      {"sub", "i", esc + "S={font_size=1.33ex}" + esc + "5yi" + esc + "-5y" + esc + "S={}"},
      {"leaders", "", esc + "7P . " + esc + "8P"},
      {"leaders", "-", esc + "7P-" + esc + "8P"},
      {"sigma", "", esc + "0P" + std::string(1, char(115)) + esc + "1P"},
      {"dagger", "", esc + "0P" + std::string(1, char(178)) + esc + "2P"},
      {"thispage", "", "4"},
      {"lastpage", "", esc + "@"},
      {"tocentrypage", "", "17"},
      {"tocentryindent", "1em", esc + "60x"},
      {"Super", "x", "{Super x}"},
      {"nosuch", "arg", "{nosuch arg}"},
  };
  for (const auto& k : cases) EXPECT_EQ(pso_inline_function(k.name, k.argument, c), k.expected) << k.name;
}

}  // namespace
