// The PCL device: pages drawn on cairo at the device's resolution, sent as
// black-and-white raster. Our own reader (tests/support/pcl_reader.h) decodes
// the job; the same pages written as PDF and rendered by pdftoppm -mono at
// the same resolution must agree with it pixel for pixel but for edges.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/graphics/cairo_device.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/core/options.h"
#include "host/graphics/pcl_raster.h"
#include "host/graphics/printer_device.h"
#include "support/consumers.h"
#include "support/pcl_reader.h"

namespace fs = std::filesystem;
using testing_support::have;
using testing_support::run;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// which then fails in the checks of its callers.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PclRaster, RowsPackAndUnpackUnchanged) {
  std::vector<std::vector<uint8_t>> rows = {
      {0x00},
      {0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x03},
      std::vector<uint8_t>(300, 0xAA),  // runs longer than one run holds
      {},
  };
  std::vector<uint8_t> varied(333);
  // Neighbouring bytes differ by 7, or by 8 at every fifth step, so no two are equal and the row
  // holds no run at all.
  for (size_t k = 0; k < varied.size(); ++k) varied[k] = static_cast<uint8_t>(k * 7 + (k / 5));
  rows.push_back(varied);  // literals longer than one literal holds
  for (const auto& row : rows) {
    const std::string packed = pcl_pack_row(row.data(), size32(row.size()));
    std::vector<uint8_t> back;
    ASSERT_TRUE(testing_support::pcl_unpack_row(packed, &back));
    EXPECT_EQ(back, row) << "a row of " << row.size();
  }
  // The round trip alone would also accept a packer that never forms runs; the packed size rules
  // that out.
  EXPECT_EQ(pcl_pack_row(rows[2].data(), 300).size(), 6u) << "three runs of two bytes each";
}

TEST(PclRaster, PaperCodesAndOrientation) {
  // Sizes are in millimetres. 297 by 210 gets the code of 210 by 297 with landscape set, and 100
  // by 100, which fits none of the other papers here, gets the same code as letter.
  const struct {
    double w, h;
    int32_t code;
    bool landscape;
  } cases[] = {{215.9, 279.4, 2, false}, {210, 297, 26, false}, {297, 210, 26, true}, {215.9, 355.6, 3, false},
               {100, 100, 2, false}};
  for (const auto& c : cases) {
    bool landscape = false;
    EXPECT_EQ(pcl_paper_code(c.w, c.h, &landscape), c.code) << c.w << "x" << c.h;
    EXPECT_EQ(landscape, c.landscape);
  }
}

// Gives each test its own directory, named after the process and the test, so that runs side by
// side do not share files. Tests open a device, draw, close it and only then read the file. The
// printer path is an option outside the fixture, so both open and TearDown put it back.
class PclDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("yol_pcl_device_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    host_printer_describe(PrinterDescription{});
  }
  void TearDown() override {
    xyrcsef(option::printer_path, nullptr, -1);
    fs::remove_all(dir_);
  }

  // Builds a target such as ("PCL" "/tmp/pages.pcl") and sets it just for the time yuggpre needs
  // to open the device. The answer is null when opening fails, so callers assert on it, and they
  // close the device themselves.
  PrinterDevice* open(const std::string& printer, const fs::path& file) {
    const std::string target = "(\"" + printer + "\" \"" + file.string() + "\")";
    EXPECT_EQ(xyrcsef(option::printer_path, target.data(), size32(target.size())), 0);
    PrinterDevice* device = nullptr;
    EXPECT_EQ(yuggpre(0, &device), 0);
    xyrcsef(option::printer_path, nullptr, -1);
    return device;
  }

  // Two pages of text, rules, a filled box and an arc, in 300ths of an inch
  // whatever the device's resolution.
  void draw_pages(PrinterDevice* device) {
    // Coordinates are scaled by whole multiples: k is 1 at 300 dots per inch and 2 at 600. A
    // device below 300 would get 0 and draw everything at the origin with no size.
    const int32_t k = host_device_resolution(device) / 300;
    FontDescription request{};
    request.words[fontword::family] = 2;
    request.words[fontword::size] = 200;
    request.words[fontword::weight] = 7;
    request.words[fontword::style] = 1;
    request.words[fontword::width] = 2;
    DeviceFont* f = nullptr;
    // A failed assertion here leaves only draw_pages; the calling test goes on.
    ASSERT_EQ(yugdgtf(device, &request, &f), 0);
    const char* words[] = {"Page one of two", "Page two of two"};
    for (const char* text : words) {
      EXPECT_EQ(yugeras(device), 0);
      EXPECT_EQ(yugfont(device, f), 0);
      // The loop ends each page with white as the colour, so black has to be set again or the
      // second page would be drawn in white.
      EXPECT_EQ(yugsclr(device, 0x000000), 0);
      EXPECT_EQ(yugtext(device, 100 * k, 200 * k, text, static_cast<int32_t>(std::strlen(text))), 0);
      EXPECT_EQ(yugrect(device, 100 * k, 260 * k, 1500 * k, 6 * k, 1), 0);
      EXPECT_EQ(yugrect(device, 300 * k, 500 * k, 400 * k, 300 * k, 1), 0);
      EXPECT_EQ(yugsclr(device, 0xFFFFFF), 0);
      // The white square lies wholly inside the black box, so it shows that later drawing covers
      // what is below it.
      EXPECT_EQ(yugrect(device, 400 * k, 600 * k, 100 * k, 100 * k, 1), 0);
      EXPECT_EQ(yugflsh(device), 0);
    }
    yugdfrf(device, f);
  }

  fs::path dir_;
};

TEST_F(PclDevice, PagesAgreeWithThePdfOfTheSamePages) {
  const fs::path pcl = dir_ / "pages.pcl", pdf = dir_ / "pages.pdf";
  PrinterDevice* device = open("PCL", pcl);
  ASSERT_TRUE(device);
  EXPECT_EQ(host_device_resolution(device), 300);
  draw_pages(device);
  // This has to be checked before the close, which puts the finished file under its final name.
  EXPECT_FALSE(fs::exists(pcl)) << "written under another name until it is closed";
  ASSERT_EQ(host_device_close(device), 0);
  const testing_support::PclJob job = testing_support::PclReader().read(slurp(pcl));
  ASSERT_EQ(job.error, "") << "our reader decodes every page";
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(job.resets, 2) << "the job opens and closes with a reset";
  EXPECT_EQ(job.pages[0].resolution, 300);
  EXPECT_EQ(job.pages[0].paper, 2) << "letter";
  EXPECT_EQ(job.pages[0].orientation, 0);

  PrinterDevice* as_pdf = open("PDF", pdf);
  ASSERT_TRUE(as_pdf);
  draw_pages(as_pdf);
  ASSERT_EQ(host_device_close(as_pdf), 0);
  // The skip comes after the checks on our own reader, so those still count where pdftoppm is not
  // installed.
  if (!have("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  bool ok = false;
  run("pdftoppm -mono -r 300 " + pdf.string() + " " + (dir_ / "ref").string(), &ok);
  ASSERT_TRUE(ok);
  for (size_t p = 0; p < job.pages.size(); ++p) {
    const std::string pbm = slurp(dir_ / ("ref-" + std::to_string(p + 1) + ".pbm"));
    std::istringstream head(pbm);
    std::string magic;
    int32_t w = 0, h = 0;
    head >> magic >> w >> h;
    // One whitespace character separates the height from the pixels in a binary PBM; taking it
    // leaves tellg at the first pixel byte.
    head.get();
    ASSERT_EQ(magic, "P4");
    const testing_support::PclBitmap& page = job.pages[p];
    ASSERT_EQ(w, page.width);
    ASSERT_EQ(h, page.height);
    const size_t start = static_cast<size_t>(head.tellg());
    // Each PBM row is padded to a whole byte: 2550 pixels take 319 bytes.
    const int32_t row_bytes = (w + 7) / 8;
    int64_t differ = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const auto byte = static_cast<uint8_t>(pbm[start + static_cast<size_t>(y) * row_bytes + x / 8]);
        // The leftmost pixel is the highest bit and 1 is black: x = 10 is bit 5 of the row's
        // second byte. The reader's page holds one entry per pixel instead, without row padding.
        differ += ((byte >> (7 - x % 8)) & 1) != page.black[static_cast<size_t>(y) * w + x];
      }
    // The rule gives 1500 x 6 = 9,000 black pixels and the box 400 x 300 less the white 100 x 100
    // = 110,000, so a page without its box fails here.
    EXPECT_GT(page.ink(), 100000) << "the boxes and text are drawn";
    EXPECT_LT(differ * 100, static_cast<int64_t>(w) * h) << "page " << p + 1 << ": " << differ << " pixels differ";
    // This is the tighter limit. Most of a page is white, so one percent of its pixels could hide
    // a missing line of text, while a twentieth of some 119,000 black ones is about 6,000.
    EXPECT_LT(differ * 20, page.ink()) << "page " << p + 1 << ": only edges differ";
  }
}

TEST_F(PclDevice, FileEndingChoosesPcl) {
  const fs::path file = dir_ / "by_name.PCL";
  // The printer name does not ask for PCL here, so the choice rests on the file's ending, in
  // capitals as well.
  PrinterDevice* device = open("ANY", file);
  ASSERT_TRUE(device);
  // The negative length marks three bytes of raw device text, which draws nothing, so the page
  // stays blank.
  EXPECT_EQ(yugtext(device, 0, 0, "RAW", -3), 0);
  ASSERT_EQ(host_device_close(device), 0);
  const testing_support::PclJob job = testing_support::PclReader().read(slurp(file));
  EXPECT_EQ(job.error, "");
  EXPECT_EQ(job.pages.size(), 1u) << "an empty document is one blank page";
  // The check above does not stop the test, so at() is used: with no page it throws instead of
  // reading past the end.
  EXPECT_EQ(job.pages.at(0).ink(), 0);
  EXPECT_EQ(job.pass_through, "RAW") << "raw device text goes into the job as it stands";
}

}  // namespace
