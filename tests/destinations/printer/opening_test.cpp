// The document style around the content, on the capture device: the opening
// text before everything (only while the first page holds nothing), the
// closing text after everything, the page background colour on the sheet and
// the background picture under every page, sized against the body.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/printer/document/opening.h"
#include "host/graphics/image_module.h"
#include "printer_fixture.h"

namespace {
using printer_test::CapturedPrinterTest;

class Opening : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
    record_.resize(envslot::cell_end_text + 1);
  }

  // Runs `step` with the document's style giving what record_ holds.
  template <typename Step>
  Status with_style(Step step) {
    AttributeItem* kept = pso_doc(doc_)->record;
    pso_doc(doc_)->record = record_.data();
    const Status s = step();
    pso_doc(doc_)->record = kept;
    return s;
  }

  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }

  std::vector<std::string> words() const {
    std::vector<std::string> out;
    for (const DrawOp& o : ops())
      if (o.op == drawop::text && !o.raw) out.push_back(o.text);
    return out;
  }

  std::vector<AttributeItem> record_;
};

TEST_F(Opening, TheOpeningTextComesFirstAndTheClosingTextLast) {
  record_[gen_fast_path(attr::pretext)] = item_text(0, "Before");
  record_[gen_fast_path(attr::posttext)] = item_text(0, "After");
  ASSERT_EQ(with_style([&] { return pso_opening(doc_); }), 0) << log_;
  ASSERT_EQ(paragraph("Middle"), 0) << log_;
  ASSERT_EQ(with_style([&] { return pso_closing(doc_); }), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const std::vector<std::string> all = words();
  const auto at = [&](const std::string& w) { return std::find(all.begin(), all.end(), w) - all.begin(); };
  ASSERT_LT(at("Before"), static_cast<long>(all.size()));
  ASSERT_LT(at("After"), static_cast<long>(all.size()));
  EXPECT_LT(at("Before"), at("Middle"));
  EXPECT_LT(at("Middle"), at("After"));
}

TEST_F(Opening, AFirstPageThatHoldsContentGetsNoOpeningText) {
  ASSERT_EQ(paragraph("Already here"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::flush), 0) << log_;
  record_[gen_fast_path(attr::pretext)] = item_text(0, "Before");
  ASSERT_EQ(with_style([&] { return pso_opening(doc_); }), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const std::vector<std::string> all = words();
  EXPECT_EQ(std::count(all.begin(), all.end(), "Before"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "Already here"), 1);
}

// The style's background colour fills the whole sheet, margins included; in
// monochrome nothing is painted.
TEST_F(Opening, TheBackgroundColourFillsTheSheet) {
  record_[envslot::background_color] = item_i32(0, 0x336699);
  ASSERT_EQ(with_style([&] { return pso_opening(doc_); }), 0) << log_;
  ASSERT_EQ(paragraph("On colour"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  int sheets = 0;
  for (const DrawOp& o : ops())
    if (o.op == drawop::rect && o.a[0] == -g_->margins[0] && o.a[1] == -g_->margins[1]) {
      ++sheets;
      EXPECT_EQ(o.a[2], g_->printable_width + g_->margins[2]);
      EXPECT_EQ(o.a[3], g_->printable_height + g_->margins[3]);
    }
  EXPECT_EQ(sheets, 1);
}

// A PNG of 300 by 150 pixels.
const char kPng[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x01\x2C\x00\x00\x00\x96\x08\x00\x00\x00"
    "\x00\x41\x30\xEA\x0E\x00\x00\x00\x42\x49\x44\x41\x54\x78\xDA\xED\xC1\x01\x01\x00\x00\x00\x82\x20\xFF\xAF\x6E\x48"
    "\x40\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xC0\xBB\x01\xB0\x5E\x00\x01\xF1"
    "\xB3\x3E\x9D\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";

// A picture of 300 by 150 pixels in a file of the test, as the style's
// resolved text names it: an image reference.
class Picture {
 public:
  Picture(const std::filesystem::path& dir, int32_t scale_mode) : file_((dir / "picture.png").string()) {
    FILE* f = std::fopen(file_.c_str(), "wb");
    if (f) {
      std::fwrite(kPng, 1, sizeof kPng - 1, f);
      std::fclose(f);
    }
    image_.has_natural_size = 1;
    image_.natural_width = 300;
    image_.natural_height = 150;
    image_.scale_mode = scale_mode;
    image_.source = file_.c_str();
    handle_ = gen_ref_add_image(&image_);
    reference_ = {esc::introducer, esc::image, esc::reference_colon};
    reference_.resize(esc::kReference);
    set_encoded(reference_.data() + 3, handle_);
  }
  ~Picture() { gen_ref_forget_image(handle_); }
  const std::string& reference() const { return reference_; }

 private:
  std::string file_;
  ImageRecord image_{};
  uint64_t handle_ = 0;
  std::string reference_;
};

// The opening picture comes before the first text.
TEST_F(Opening, TheOpeningPictureComesFirst) {
  const Picture picture(dir_, 0);
  record_[gen_fast_path(attr::preimage)] = item_text(0, picture.reference());
  ASSERT_EQ(with_style([&] { return pso_opening(doc_); }), 0) << log_;
  ASSERT_EQ(paragraph("Middle"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  ASSERT_NE(g_->images, nullptr) << log_;
  int drawn = 0;
  for (const auto& [op, call] : g_->images->calls) {
    if (op != 9001) continue;
    ++drawn;
    int32_t middle = -1;
    for (const DrawOp& o : ops())
      if (o.op == drawop::text && o.text == "Middle") middle = o.a[1];
    EXPECT_LT(call.box[3], middle) << "above the first text";
  }
  EXPECT_EQ(drawn, 1);
}

// The background picture is painted under each page before its content, its
// width the body's and its height kept in proportion (scaling by width).
TEST_F(Opening, TheBackgroundPictureIsPaintedUnderEveryPage) {
  const Picture picture(dir_, 3);
  record_[gen_fast_path(attr::background_image)] = item_text(0, picture.reference());
  ASSERT_EQ(with_style([&] { return pso_opening(doc_); }), 0) << log_;
  for (int k = 0; k < 150; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  int pages = 0;
  for (const DrawOp& o : ops()) pages += o.op == drawop::flush;
  ASSERT_GE(pages, 2);
  ASSERT_NE(g_->images, nullptr);
  int drawn = 0;
  for (const auto& [op, call] : g_->images->calls) {
    if (op != 9001) continue;
    ++drawn;
    const int32_t width = g_->printable_width;
    EXPECT_EQ(call.box[2] - call.box[0], width);
    EXPECT_EQ(call.box[3] - call.box[1], width / 2);
  }
  EXPECT_EQ(drawn, pages);
}
}  // namespace
