// The file devices on cairo, driven through the device services as a printer
// document drives them: outside readers (qpdf, poppler, ghostscript) check
// what they write; a test skips when its reader is not installed.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/core/narrowing.h"
#include "host/graphics/cairo_device.h"
#include "host/graphics/device_driver.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/device_entries.h"
#include "host/graphics/font_device.h"
#include "host/graphics/font_width_table.h"
#include "host/graphics/image_module.h"
#include "host/core/options.h"
#include "host/graphics/pdfmark.h"
#include "host/graphics/printer_device.h"
#include "support/consumers.h"
#include "support/crash_child.h"

namespace fs = std::filesystem;
using testing_support::have;
using testing_support::run;

namespace {

// A small PNG of red and blue squares.
void write_png(const fs::path& file, int32_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  // An ASSERT returns from this helper alone, not from the test that called it, so after a failed
  // open the caller goes on without a picture and its image calls report the rest.
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row of three bytes a pixel serves the whole picture: libpng takes the row's contents
  // during png_write_row, so the buffer can be refilled for the next.
  std::vector<png_byte> row(static_cast<size_t>(size) * 3);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      // Squares are 4 pixels wide, coloured by the parity of their column plus row. Pixel (5, 2)
      // gives 1 + 0, odd, so blue; pixel (5, 6) gives 1 + 1, even, so red.
      const bool red = ((x / 4) + (y / 4)) % 2 == 0;
      row[x * 3] = red ? 255 : 0;
      row[x * 3 + 1] = 0;
      row[x * 3 + 2] = red ? 0 : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// Gives each test a directory of its own and opens devices through the printer path option, which
// outlives a single call. Tests follow one order: open, take a font, draw, flush each page, free
// the font, close. The finished file is read after the close.
class FileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs going on at the same time apart. Clearing the
    // directory first matters because a process id can come round again, with files left by a run
    // that never reached TearDown.
    dir_ = fs::temp_directory_path() / ("yol_file_device_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A test may set a description of its own, as the width table test does with fixed_metrics,
    // and TearDown does not undo that. Setting the default here keeps the tests independent of
    // their order.
    host_printer_describe(PrinterDescription{});
  }
  void TearDown() override {
    xyrcsef(option::printer_path, nullptr, -1);
    fs::remove_all(dir_);
  }

  // Opens a device writing `file` as the printer named.
  PrinterDevice* open(const std::string& printer, const fs::path& file, Status* status = nullptr) {
    // The option takes a parenthesised list of two quoted strings, such as ("PDF"
    // "/tmp/x/two.pdf"). Nothing is escaped here, so neither part may hold a double quote.
    const std::string target = "(\"" + printer + "\" \"" + file.string() + "\")";
    EXPECT_EQ(xyrcsef(option::printer_path, target.data(), size32(target.size())), 0);
    PrinterDevice* device = nullptr;
    // The target reaches yuggpre through the option, so the option has to be set first. A caller
    // that passes `status` takes over the checking, which is how a refusal can be tested;
    // otherwise any status but 0 fails the test.
    const Status s = yuggpre(0, &device);
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    // Cleared whether or not the open succeeded, so that a later yuggpre does not pick up this
    // target.
    xyrcsef(option::printer_path, nullptr, -1);
    return device;
  }

  // Words not set here stay zero from the value initialisation. The font belongs to the caller,
  // who hands it back with yugdfrf before closing the device.
  DeviceFont* font(PrinterDevice* device, int64_t family, int64_t size = 120) {
    FontDescription request{};
    request.words[fontword::family] = family;
    request.words[fontword::size] = size;
    request.words[fontword::weight] = 4;
    request.words[fontword::style] = 1;
    request.words[fontword::width] = 2;
    DeviceFont* f = nullptr;
    EXPECT_EQ(yugdgtf(device, &request, &f), 0);
    return f;
  }

  // Two pages: text, a rule, a clipped filled rectangle, an arc and a PNG
  // (through the image library, as the engine draws images) on each.
  void draw_two_pages(PrinterDevice* device, DeviceFont* f) {
    // The two texts share just the word "page", so a reader can tell from "Alpha" or "Omega" which
    // page a text landed on.
    const char* words[] = {"Alpha first page", "Omega second page"};
    const fs::path picture = dir_ / "squares.png";
    write_png(picture, 16);
    ImageLibrary images;
    // The library draws on the device set here, so this has to come before the draw call in the
    // loop.
    images.device = device;
    for (const char* text : words) {
      EXPECT_EQ(yugeras(device), 0);
      EXPECT_EQ(yugfont(device, f), 0);
      EXPECT_EQ(yugsclr(device, 0x000000), 0);
      EXPECT_EQ(yugtext(device, 100, 200, text, static_cast<int32_t>(std::strlen(text))), 0);
      EXPECT_EQ(yugrect(device, 100, 260, 2000, 4, 1), 0);
      const int16_t clip[4] = {100, 400, 600, 500};
      EXPECT_EQ(yugclip(device, clip, 1), 0);
      EXPECT_EQ(yugsclr(device, 0x3366CC), 0);
      // The fill is far larger than the clip set above, so the clip decides what shows of it.
      EXPECT_EQ(yugrect(device, 0, 0, 2000, 2000, 1), 0);
      // A null list with a count of 0 lifts the clip. Without this the arc and the picture, which
      // are placed elsewhere, would be cut by it.
      EXPECT_EQ(yugclip(device, nullptr, 0), 0);
      EXPECT_EQ(yugarc(device, 700, 400, 200, 100, 0, 1800, 0), 0);
      // A fresh call for each page: the source is prepared first, then the same call carries the
      // box to draw it in. The picture is prepared again for the second page, and the PDF test
      // looks for it on both.
      ImageCall call;
      call.source = picture.string();
      EXPECT_EQ(quvzimg(&images, imgop::prepare, &call), 0);
      call.box[0] = 1000, call.box[1] = 600, call.box[2] = 1400, call.box[3] = 1000;
      EXPECT_EQ(quvzimg(&images, imgop::draw, &call), 0);
      // Ends the page. The last pass flushes too, with nothing drawn afterwards, and readers must
      // still find two pages rather than a blank third.
      EXPECT_EQ(yugflsh(device), 0);
    }
  }

  // qpdf finds nothing wrong with the file.
  static void expect_whole(const fs::path& file, const char* why) {
    // Callers check for qpdf beforehand. Its error output is joined to the normal output so that a
    // failure message shows what it complained about.
    bool ok = false;
    const std::string checked = run("qpdf --check " + file.string() + " 2>&1", &ok);
    EXPECT_TRUE(ok) << why << "\n" << checked;
  }

  fs::path dir_;
};

TEST_F(FileDevice, PdfOfTwoPagesReadsBack) {
  const fs::path file = dir_ / "two.pdf";
  PrinterDevice* device = open("PDF", file);
  ASSERT_TRUE(device);
  // At 1200 units an inch a letter page is 8.5 * 1200 = 10200 by 11 * 1200 = 13200 units, below
  // the 32767 that a signed 16-bit coordinate, as in the clip arrays, can hold.
  EXPECT_EQ(host_device_resolution(device), 1200) << "a letter page fits 16-bit units at 1200 per inch";
  DeviceFont* f = font(device, 2);
  draw_two_pages(device, f);
  EXPECT_FALSE(fs::exists(file)) << "written under another name until it is closed";
  yugdfrf(device, f);
  ASSERT_EQ(host_device_close(device), 0);
  ASSERT_TRUE(fs::exists(file));
  // A temporary name is recognised by ".yol-" in it. The whole directory is searched because the
  // name may also hold parts this test does not know.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".yol-"), std::string::npos) << "temporary file left";
  // The skip comes after the checks that need no outside reader, so those still run on a machine
  // without the tools.
  if (!have("qpdf") || !have("pdftotext") || !have("pdffonts")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  bool ok = false;
  run("qpdf --check " + file.string(), &ok);
  EXPECT_TRUE(ok) << "qpdf --check";
  const std::string info = run("pdfinfo " + file.string());
  // The newline in the pattern ends the number, so 20 or more pages could not pass for 2.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+2\n)"))) << "no blank page after the last: " << info;
  const std::string second = run("pdftotext -f 2 -l 2 " + file.string() + " -");
  EXPECT_NE(second.find("Omega second page"), std::string::npos) << second;
  EXPECT_EQ(second.find("Alpha"), std::string::npos);
  const std::string fonts = run("pdffonts " + file.string());
  // A search rather than a full match, since an embedded subset carries a tag before the font's
  // name. The "yes" has to follow the name on the same line, as the dot does not match a line end.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("NimbusSans-Regular.* yes "))) << fonts;
  const std::string images = run("pdfimages -list " + file.string());
  // The columns are page, number, type, width and height. Finding 16 by 16 shows that the picture
  // is stored at its own size, though it is drawn into a box 400 units each way.
  EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s+1\s+\d+\s+image\s+16\s+16 )"))) << images;
  EXPECT_TRUE(std::regex_search(images, std::regex(R"(\n\s+2\s+\d+\s+image\s+16\s+16 )"))) << images;
}

// The page set-up settles other margins than the device's own: the body moves
// to them.
TEST_F(FileDevice, TheBodyMovesToTheMarginsGiven) {
  const fs::path file = dir_ / "margins.pdf";
  PrinterDevice* device = open("PDF", file);
  ASSERT_TRUE(device);
  DeviceFont* f = font(device, 2);
  const int32_t inch = host_device_resolution(device);
  // The first two are the left and top margins, as the positions checked below show. They are in
  // device units and are given before the first page is begun.
  const int32_t margins[4] = {inch, 2 * inch, inch / 2, inch / 2};
  ASSERT_EQ(host_file_device_margins(device, margins), 0);
  EXPECT_EQ(yugeras(device), 0);
  EXPECT_EQ(yugfont(device, f), 0);
  const char text[] = "Placed";
  // The expected height is 144 points for the two-inch margin plus 72 / 4 = 18 for the offset, 162
  // in all. The word's box must start above that line but below the margin, hence the bounds 144
  // and 162.
  EXPECT_EQ(yugtext(device, 0, inch / 4, text, 6), 0);
  EXPECT_EQ(yugflsh(device), 0);
  yugdfrf(device, f);
  ASSERT_EQ(host_device_close(device), 0);
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  const std::string box = run("pdftotext -bbox " + file.string() + " -");
  std::smatch m;
  // The raw string needs its own delimiter because the pattern contains a closing parenthesis
  // followed by a quote, which would end a plain one. The matches point into `box`, so that string
  // has to stay alive while they are read.
  ASSERT_TRUE(std::regex_search(box, m, std::regex(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>Placed)re"))) << box;
  EXPECT_NEAR(std::stod(m[1]), 72.0, 1.0) << "an inch from the left";
  EXPECT_GT(std::stod(m[2]), 144.0) << "below two inches from the top";
  EXPECT_LT(std::stod(m[2]), 162.0);
}

TEST_F(FileDevice, PostScriptOfTwoPagesReadsBack) {
  const fs::path file = dir_ / "two.ps";
  PrinterDevice* device = open("POSTSCRIPT", file);
  ASSERT_TRUE(device);
  DeviceFont* f = font(device, 1);
  draw_two_pages(device, f);
  yugdfrf(device, f);
  ASSERT_EQ(host_device_close(device), 0);
  if (!have("gs") || !have("ps2pdf") || !have("pdftotext")) GTEST_SKIP() << "ghostscript or poppler-utils missing";
  bool ok = false;
  // The nullpage device runs the whole program without drawing output, so an error in the
  // PostScript shows in the exit status. Without -dBATCH ghostscript would wait at its prompt
  // after the file.
  run("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage " + file.string(), &ok);
  EXPECT_TRUE(ok) << "ghostscript reads the PostScript";
  const fs::path pdf = dir_ / "from_ps.pdf";
  // pdftotext reads PDF, not PostScript, so the pages are converted before their text is checked.
  run("ps2pdf " + file.string() + " " + pdf.string(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_NE(run("pdftotext -f 2 -l 2 " + pdf.string() + " -").find("Omega second page"), std::string::npos);
  EXPECT_NE(run("pdftotext -f 1 -l 1 " + pdf.string() + " -").find("Alpha first page"), std::string::npos);
}

// Pass-through pieces go to their own page, one a line, with one unit a
// point and the origin at the body's bottom-left.
TEST_F(FileDevice, PassThroughTextIsSplicedIntoItsPage) {
  const fs::path file = dir_ / "raw.ps";
  PrinterDevice* device = open("POSTSCRIPT", file);
  ASSERT_TRUE(device);
  DeviceFont* f = font(device, 1);
  const std::string pieces[] = {"/Helvetica findfont 12 scalefont setfont", "0 0 moveto (Spliced) show"};
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(yugfont(device, f), 0);
    EXPECT_EQ(yugtext(device, 100, 200, "Words", 5), 0);
    if (page == 1) {
      // A negative length marks the text as a pass-through piece of that many bytes: the second
      // piece, 25 characters long, goes in as -25. The position is not used to place it; the piece
      // carries its own moveto.
      for (const std::string& p : pieces) EXPECT_EQ(yugtext(device, 0, 0, p.data(), -size32(p.size())), 0);
    }
    EXPECT_EQ(yugflsh(device), 0);
  }
  yugdfrf(device, f);
  ASSERT_EQ(host_device_close(device), 0);
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The pieces must come last on the page, just before showpage. initmatrix drops the scaling in
  // force so that units are points again, the translate moves the origin to 0.25 * 72 = 18 points
  // in from both edges, and grestore undoes both.
  EXPECT_NE(all.find("gsave initmatrix 18.0000 18.0000 translate\n" + pieces[0] + "\n" + pieces[1] +
                     "\ngrestore\nshowpage"),
            std::string::npos)
      << "quarter-inch margins: the body's bottom-left is 18 points in";
  if (!have("ps2pdf") || !have("pdftotext")) GTEST_SKIP() << "ghostscript or poppler-utils missing";
  const fs::path pdf = dir_ / "raw.pdf";
  bool ok = false;
  run("ps2pdf " + file.string() + " " + pdf.string(), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(run("pdftotext -f 1 -l 1 " + pdf.string() + " -").find("Spliced"), std::string::npos);
  const std::string box = run("pdftotext -bbox -f 2 -l 2 " + pdf.string() + " -");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(box, m, std::regex(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">Spliced)re")))
      << box;
  EXPECT_NEAR(std::stod(m[1]), 18, 0.5);
  // The reader measures down from the top of a letter page, 11 * 72 = 792 points high, so the
  // body's bottom edge is at 774. The tolerance of 3 leaves room for the part of the word's box
  // below the baseline.
  EXPECT_NEAR(std::stod(m[2]), 792 - 18, 3) << "standing on the body's bottom edge";
}

// Numbers placed right-aligned by their measured widths end at one edge.
TEST_F(FileDevice, MeasuredWidthIsDrawnWidth) {
  if (!have("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  for (int64_t family : {1, 2, 3}) {
    const fs::path file = dir_ / ("numbers" + std::to_string(family) + ".pdf");
    PrinterDevice* device = open("PDF", file);
    ASSERT_TRUE(device);
    DeviceFont* f = font(device, family, 110);
    EXPECT_EQ(yugfont(device, f), 0);
    const int32_t edge = 6000;
    const char* numbers[] = {"1", "22.5", "1,234,567.89", "-0.001", "WWW"};
    int32_t y = 300;
    for (const char* n : numbers) {
      int32_t ascent = 0, descent = 0, width = 0;
      const auto length = static_cast<int32_t>(std::strlen(n));
      ASSERT_EQ(yugdtxs(device, f, n, length, &ascent, &descent, &width), 0);
      // Each number starts at the edge less its measured width. If measuring and drawing
      // disagreed, the right ends would miss the edge by the difference.
      EXPECT_EQ(yugtext(device, edge - width, y, n, length), 0);
      y += 200;
    }
    yugdfrf(device, f);
    ASSERT_EQ(host_device_close(device), 0);
    const std::string box = run("pdftotext -bbox " + file.string() + " -");
    // The quarter-inch margin is 18 points and 6000 units are 6000 * 72 / 1200 = 360, so the edge
    // lies at 378. The tolerance of 0.1 point is under two device units.
    const double edge_points = 18 + edge * 72.0 / 1200;
    std::regex word(R"re(xMax="([0-9.]+)" yMax="[0-9.]+">([^<]+)</word>)re");
    int found = 0;
    for (std::sregex_iterator it(box.begin(), box.end(), word), end; it != end; ++it, ++found)
      EXPECT_NEAR(std::stod((*it)[1]), edge_points, 0.1) << "family " << family << ": " << (*it)[2];
    // Without this count the loop above would pass when the reader found no words. None of the
    // five texts has a space, so each is one word.
    EXPECT_EQ(found, 5) << box;
  }
}

// Measuring reads the metrics of the first 256 characters without the
// library lock once they are known; the widths must not depend on whether a
// character was known, nor on other threads filling the same font's cache.
TEST_F(FileDevice, WidthsAreTheSameColdWarmAndFromManyThreads) {
  PrinterDevice* device = open("PDF", dir_ / "widths.pdf");
  ASSERT_TRUE(device);
  const std::string texts[] = {
      "Plain ASCII 0123456789",
      "caf\xC3\xA9 na\xC3\xAFve",           // two-byte UTF-8 below 256
      "price \xE2\x82\xAC 12",               // a character above 255 among cached ones
      "lone \xE9 byte",                       // not UTF-8: taken as Latin-1
      "",
  };
  constexpr int kTexts = static_cast<int>(std::size(texts));
  // Taking the array by reference fixes its size, so a result array of the wrong length does not
  // compile. The lambda also runs on several threads, each writing to its own block of results.
  auto measure_all = [&](DeviceFont* f, int32_t (&widths)[kTexts][3]) {
    for (int k = 0; k < kTexts; ++k) {
      int32_t* w = widths[k];
      EXPECT_EQ(yugdtxs(device, f, texts[k].data(), size32(texts[k].size()), &w[0], &w[1], &w[2]), 0);
    }
  };
  DeviceFont* cold = font(device, 2);
  ASSERT_TRUE(cold);
  int32_t first[kTexts][3] = {}, again[kTexts][3] = {};
  measure_all(cold, first);
  // The first pass meets characters not yet measured with this font, the second meets them again.
  // Ascent, descent and width are all compared, for each text.
  measure_all(cold, again);
  EXPECT_EQ(std::memcmp(first, again, sizeof first), 0);
  EXPECT_GT(first[0][2], 0);
  // Relies on the empty text staying last in the list.
  EXPECT_EQ(first[kTexts - 1][2], 0);

  // This font is asked for separately and not measured before the threads start, so that they meet
  // its characters at the same time rather than after `cold` has been through them.
  DeviceFont* shared = font(device, 2);
  ASSERT_TRUE(shared);
  constexpr int kThreads = 4;
  int32_t each[kThreads][kTexts][3] = {};
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while earlier threads may still be
  // starting. The results are compared, and the fonts freed, after the joins.
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { measure_all(shared, each[t]); });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(std::memcmp(first, each[t], sizeof first), 0) << "thread " << t;
  yugdfrf(device, cold);
  yugdfrf(device, shared);
  ASSERT_EQ(host_device_close(device), 0);
}

// The item points at the caller's key and text and copies neither. Both must outlive the
// hand-over, so the tests keep their strings in named variables; a temporary would be gone by the
// end of the statement.
PdfmarkItem text_item(const char* key, int32_t kind, const std::string& text) {
  PdfmarkItem item;
  item.key = key;
  item.key_length = static_cast<int32_t>(std::strlen(key));
  item.value_kind = kind;
  item.value.text = text.data();
  item.extra.length = size32(text.size());
  return item;
}

// A mark travels through the text service: its address stands in for the text, with length -1 and
// kMarkPosition for both coordinates to tell it from a one-byte pass-through piece. The record is
// a local, so it lasts just for the call.
Status hand_over(PrinterDevice* device, int32_t kind, const PdfmarkItem* items, int32_t count) {
  PdfmarkSpec mark;
  mark.kind = kind;
  mark.items = items;
  mark.item_count = count;
  return yugtext(device, kMarkPosition, kMarkPosition, reinterpret_cast<const char*>(&mark), -1);
}

TEST_F(FileDevice, PdfMarksBecomeLinksDestinationsOutlineAndInformation) {
  const fs::path file = dir_ / "marks.pdf";
  PrinterDevice* device = open("PDF", file);
  ASSERT_TRUE(device);
  DeviceFont* f = font(device, 2);
  // The parentheses in the title are also the delimiters of a PDF string, so the title tests that
  // such characters come through.
  const std::string name = "IDX1", title = "Report (final)", author = "A. O'Neil", uri = "http://example.com/a?b=1";
  PdfmarkItem dest[2] = {text_item("Dest", markvalue::name, name), {}};
  dest[1].key = "View";
  dest[1].key_length = 4;
  dest[1].value_kind = markvalue::view;
  dest[1].value.point = {0, 100};
  EXPECT_EQ(hand_over(device, markkind::dest, dest, 2), 0);
  EXPECT_EQ(yugfont(device, f), 0);
  EXPECT_EQ(yugtext(device, 100, 200, "Linked", 6), 0);
  PdfmarkItem link[2] = {text_item("URI", markvalue::string, uri), {}};
  link[1].key = "Rect";
  link[1].key_length = 4;
  link[1].value_kind = markvalue::rect;
  // The area is a corner and a size: from 100, 100 it reaches 100 + 400 = 500 across and 100 + 150
  // = 250 down, which takes in the start of the word drawn at 100, 200.
  link[1].value.point = {100, 100};
  link[1].extra.size = {400, 150};
  EXPECT_EQ(hand_over(device, markkind::ann, link, 2), 0);
  // The outline entry names its target, so it has to use the same name as the destination handed
  // over above.
  const PdfmarkItem out[2] = {text_item("Title", markvalue::string, title), text_item("Dest", markvalue::name, name)};
  EXPECT_EQ(hand_over(device, markkind::out, out, 2), 0);
  const PdfmarkItem info[2] = {text_item("Title", markvalue::string, title),
                               text_item("Author", markvalue::string, author)};
  EXPECT_EQ(hand_over(device, markkind::docinfo, info, 2), 0);
  yugdfrf(device, f);
  // No flush came before this, so the close itself has to finish the open page, with its link and
  // destination.
  ASSERT_EQ(host_device_close(device), 0);
  if (!have("qpdf") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  expect_whole(file, "a link leaves the file whole");
  const std::string json = run("qpdf --json " + file.string());
  EXPECT_NE(json.find(uri), std::string::npos) << "the link's address";
  EXPECT_NE(json.find("/Link"), std::string::npos);
  EXPECT_NE(json.find("\"title\": \"Report (final)\""), std::string::npos) << "the outline entry";
  EXPECT_NE(json.find("IDX1"), std::string::npos) << "the named destination";
  const std::string pdfinfo = run("pdfinfo " + file.string());
  EXPECT_NE(pdfinfo.find("Report (final)"), std::string::npos) << pdfinfo;
  EXPECT_NE(pdfinfo.find("A. O'Neil"), std::string::npos);
}

// A destination is named in the file, where an outline entry can go to it,
// when it is given first on its page, before the page's background, and when
// it is given under a clip the page's drawing left set.
TEST_F(FileDevice, DestinationsBeforeTheBackgroundOrUnderAClipAreNamedInTheFile) {
  const fs::path file = dir_ / "dests.pdf";
  PrinterDevice* device = open("PDF", file);
  ASSERT_TRUE(device);
  DeviceFont* f = font(device, 2);
  const std::string first = "IDX1", name = "IDX2";
  const PdfmarkItem at_top[1] = {text_item("Dest", markvalue::name, first)};
  EXPECT_EQ(hand_over(device, markkind::dest, at_top, 1), 0);
  EXPECT_EQ(yugback(device, 0xFFFFFF), 0);
  EXPECT_EQ(yugfont(device, f), 0);
  EXPECT_EQ(yugtext(device, 100, 200, "First", 5), 0);
  const int16_t clip[4] = {100, 400, 600, 500};
  EXPECT_EQ(yugclip(device, clip, 1), 0);
  const PdfmarkItem dest[1] = {text_item("Dest", markvalue::name, name)};
  EXPECT_EQ(hand_over(device, markkind::dest, dest, 1), 0);
  EXPECT_EQ(yugtext(device, 100, 450, "Clipped", 7), 0);
  EXPECT_EQ(yugflsh(device), 0);
  const PdfmarkItem out[2] = {text_item("Title", markvalue::string, name), text_item("Dest", markvalue::name, name)};
  // The page has already been flushed, so the entry arrives between pages. It must not begin a new
  // one, which the page count at the end checks.
  EXPECT_EQ(hand_over(device, markkind::out, out, 2), 0);
  yugdfrf(device, f);
  ASSERT_EQ(host_device_close(device), 0);
  if (!have("qpdf") || !have("pdfinfo")) GTEST_SKIP() << "qpdf or poppler-utils missing";
  expect_whole(file, "the destinations leave the file whole");
  const std::string dests = run("pdfinfo -dests " + file.string());
  EXPECT_NE(dests.find("\"IDX1\""), std::string::npos) << "given before the background\n" << dests;
  EXPECT_NE(dests.find("\"IDX2\""), std::string::npos) << "given under a clip\n" << dests;
  EXPECT_NE(run("pdfinfo " + file.string()).find("Pages:           1"), std::string::npos) << "no page after the last";
}

TEST_F(FileDevice, MissingDirectoryIsRefused) {
  Status s = 0;
  // Passing `s` turns off the check for 0 inside open, since a refusal is the expected answer
  // here.
  PrinterDevice* device = open("PDF", dir_ / "no_such_dir" / "a.pdf", &s);
  EXPECT_EQ(s, gdev::bad_target);
  EXPECT_EQ(device, nullptr);
}

// A process killed while it writes leaves nothing at the target name.
TEST_F(FileDevice, KilledWriterLeavesNoTarget) {
  const fs::path file = dir_ / "killed.pdf";
  testing_support::kill_while_writing([&] {
    PrinterDevice* device = open("PDF", file);
    if (!device) return false;
    DeviceFont* f = font(device, 2);
    yugfont(device, f);
    // Three pages are flushed but the device is never closed, and it is the close that gives the
    // file its target name.
    for (int page = 0; page < 3; ++page) yugtext(device, 100, 200, "Half written", 12), yugflsh(device);
    return true;
  });
  EXPECT_FALSE(fs::exists(file));
}

// A write that fails (the file may grow no more, as on a full disk) answers a
// failure and leaves neither the target nor the temporary file.
TEST_F(FileDevice, FailedWriteLeavesNothing) {
  const fs::path file = dir_ / "full.pdf";
  // The size limit holds for the process that sets it, and a lowered hard limit cannot be raised
  // again without privilege, so a child takes it and the test process keeps its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default a write past the limit raises this signal and ends the process. With it ignored
    // the write fails with an error instead, which the device can then answer.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    PrinterDevice* device = open("PDF", file);
    if (!device) _exit(2);
    DeviceFont* f = font(device, 1);
    yugfont(device, f);
    // Forty pages of forty lines make 1600 pieces of text, to push the file past 4096 bytes. The
    // drawing calls' answers are ignored; the close is where the failure is checked.
    for (int page = 0; page < 40; ++page) {
      for (int line = 0; line < 40; ++line) yugtext(device, 100, 100 + line * 100, "Line of words that fill", 23);
      yugflsh(device);
    }
    yugdfrf(device, f);
    // Expectations failing in the child do not reach the parent, so the exit code carries the
    // result: 2 for no device, 3 for another answer from the close. _exit skips the exit handlers
    // and buffers copied from the parent.
    _exit(host_device_close(device) == gdev::write_failed ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the close answers the failed write";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(dir_)) << "the temporary file is removed";
}

// A recorder takes a copy of a device's record and replaces entries; the
// services then reach it, and it passes on to the device's own entries.
TEST(DeviceDriver, ServicesCallTheRecordsEntries) {
  host_printer_describe(PrinterDescription{});
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  // These are static because the replacement entry is a plain function pointer, and a lambda that
  // converts to one cannot capture locals.
  static int rects = 0;
  static DeviceDriver real;
  // The copy must be taken before the entry is replaced. Taken afterwards, `real.rect` would be
  // the lambda itself, which would then call itself without end.
  real = device->driver;
  device->driver.rect = [](PrinterDevice* v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill) {
    ++rects;
    return real.rect(v, x, y, w, h, fill);
  };
  device->driver.owner = &rects;
  EXPECT_EQ(yugrect(device, 1, 2, 3, 4, 1), 0);
  EXPECT_EQ(rects, 1);
  const auto ops = host_draw_ops(device);
  ASSERT_EQ(ops.size(), 1u);
  // The rectangle at 1, 2 of size 3 by 4 is kept as 1, 2, 4, 6: the third value is 1 + 3. That it
  // was captured at all shows the call was passed on.
  EXPECT_EQ(ops[0].a[2], 4) << "captured as left, top, right, bottom";
  device->driver.pblt = nullptr;
  EXPECT_EQ(yugpblt(device), gdev::unsupported);
  EXPECT_EQ(yugrect(nullptr, 0, 0, 1, 1, 1), st::bad_item);
  yuggcls(device);
}

}  // namespace

namespace {
// A gray or monochrome device draws images so: the luminance of each pixel
// (30/59/11), or black and white at half of it; alpha stays.
TEST(ImageTone, PixelsTurnGrayOrBlackAndWhite) {
  struct Case {
    uint32_t in;
    uint32_t gray, mono;
  };
  // Red gives 255 * 30 / 100 = 76.5, kept as 76 (0x4C), which is below half and so black. Green
  // gives 255 * 59 / 100 = 150.45, kept as 150 (0x96), and so white. In premultiplied form a
  // colour cannot exceed its alpha, so white at alpha 0x80 is 0x80, not 0xFF.
  const Case cases[] = {
      {0xFFFF0000u, 0xFF4C4C4Cu, 0xFF000000u},  // red: 76
      {0xFF00FF00u, 0xFF969696u, 0xFFFFFFFFu},  // green: 150
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0xFF000000u, 0xFF000000u, 0xFF000000u},
      {0x80808080u, 0x80808080u, 0x80808080u},  // half transparent mid gray (premultiplied)
      {0x00000000u, 0x00000000u, 0x00000000u},
  };
  for (const Case& c : cases) {
    // The tone is applied in place, so each one needs its own copy of the pixel.
    std::vector<uint32_t> gray = {c.in}, mono = {c.in}, colour = {c.in};
    host_image_tone(&gray, imgtone::gray);
    host_image_tone(&mono, imgtone::monochrome);
    host_image_tone(&colour, imgtone::colour);
    EXPECT_EQ(gray[0], c.gray) << std::hex << c.in;
    EXPECT_EQ(mono[0], c.mono) << std::hex << c.in;
    EXPECT_EQ(colour[0], c.in);
  }
}

TEST(ImageTone, TheLibraryMarksThePreparedImage) {
  ImageLibrary library;
  ImageCall call;
  EXPECT_EQ(quvzimg(&library, imgop::gray, &call), imgst::no_image) << "nothing prepared";
  // Set by hand so that the marking can be tested without reading a picture.
  library.prepared = true;
  EXPECT_EQ(quvzimg(&library, imgop::gray, &call), 0);
  EXPECT_EQ(library.image.tone, imgtone::gray);
  EXPECT_EQ(quvzimg(&library, imgop::monochrome, &call), 0);
  EXPECT_EQ(library.image.tone, imgtone::monochrome);
}
// A font's width table measures a text of its characters exactly as the
// device does (summed in font units, rounded once), in every family, weight
// and slant, and at odd sizes where rounding each character apart would
// drift; a text with a character it does not hold is left to the device.
TEST_F(FileDevice, WidthTableMeasuresAsTheDeviceDoes) {
  // A long run makes rounding errors add up: half a unit lost on each of 5000 characters would put
  // the width 2500 units out.
  const std::string long_word(5000, 'W');
  const std::string held[] = {"", " ", "\t", "a b\tc", "  leading", "trailing  ", "{braces}\\back",
                              std::string("ctl\x01\x02\x1F\x7F", 7), "1,234,567.89", "-0.001", "iiiiiiiiiiiiiii",
                              "Mixed Case And punctuation!?", long_word};
  const std::string not_held[] = {"caf\xC3\xA9", "lone \xE9 byte", "\xE2\x82\xAC"};
  // The description is set before the device is opened, once for each kind of metrics.
  for (bool fixed : {false, true}) {
    PrinterDescription description;
    description.fixed_metrics = fixed;
    host_printer_describe(description);
    PrinterDevice* device = open("PDF", dir_ / (fixed ? "fixed.pdf" : "fonts.pdf"));
    ASSERT_TRUE(device);
    for (int64_t family = 1; family <= 11; ++family) {
      for (int64_t size : {73, 100, 117}) {
        for (int64_t weight : {4, 8}) {
          FontDescription request{};
          request.words[fontword::family] = family;
          request.words[fontword::size] = size;
          request.words[fontword::weight] = weight;
          request.words[fontword::style] = weight == 8 ? 2 : 1;
          request.words[fontword::width] = 2;
          DeviceFont* f = nullptr;
          ASSERT_EQ(yugdgtf(device, &request, &f), 0);
          const FontWidthTable* table = host_font_width_table(device, f);
          ASSERT_TRUE(table) << "family " << family;
          // Asking again must give the same table, not an equal one, so addresses are compared.
          // The table is used before its font is freed.
          EXPECT_EQ(host_font_width_table(device, f), table) << "made once";
          for (const std::string& text : held) {
            // Starting from -1 shows that the table wrote its answer: with zeros, an empty text's
            // width of 0 would match even if nothing had been written.
            int32_t device_says[3] = {}, table_says[3] = {-1, -1, -1};
            const int32_t n = size32(text.size());
            ASSERT_EQ(yugdtxs(device, f, text.data(), n, &device_says[0], &device_says[1], &device_says[2]), 0);
            ASSERT_TRUE(table->extent(text.data(), n, &table_says[0], &table_says[1], &table_says[2]));
            EXPECT_EQ(std::vector<int32_t>(table_says, table_says + 3), std::vector<int32_t>(device_says, device_says + 3))
                << "family " << family << " size " << size << " weight " << weight << " fixed " << fixed << ": "
                << text.substr(0, 40);
          }
          for (const std::string& text : not_held) {
            int32_t kept[3] = {-1, -1, -1};
            EXPECT_FALSE(table->extent(text.data(), size32(text.size()), &kept[0], &kept[1], &kept[2])) << text;
            EXPECT_EQ(kept[0], -1) << "nothing written";
          }
          yugdfrf(device, f);
        }
      }
    }
    // A device that measures text its own way (a page recorder) has no table.
    DeviceFont* f = font(device, 2);
    const auto own = device->driver.dtxs;
    // The replacement measures through font_dtxs and so gives that function's answers. The table
    // must be refused because the entry is a different one, not because its widths differ.
    device->driver.dtxs = [](PrinterDevice* d, const DeviceFont* font, const char* text, int32_t length, int32_t* a,
                             int32_t* ds, int32_t* w) { return font_dtxs(d, font, text, length, a, ds, w); };
    EXPECT_EQ(host_font_width_table(device, f), nullptr);
    // The device's own entry goes back before the font is freed and the device closed.
    device->driver.dtxs = own;
    yugdfrf(device, f);
    ASSERT_EQ(host_device_close(device), 0);
  }
}

}  // namespace
