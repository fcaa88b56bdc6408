// RTF.DOCUMENT's pictures: the scale words, an image file as hexadecimal
// lines inside its picture groups, a file that cannot be read left out.
#include <gtest/gtest.h>

#include <fstream>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/tables/table_data.h"
#include "rtf_fixture.h"
#include "rtf_pictures.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;

// Integer division gives the expected values: with three columns and no scale given, 100 / 3 is 33
// for both axes. With two columns, an x of 50 becomes 50 / 2 = 25, while the absent y (0) counts
// as 100 and becomes 50. Zero columns behave like one, and one column without a scale writes no
// scale words.
TEST(RtfPictures, TheScaleWords) {
  struct Case {
    int32_t columns, x, y;
    bool written;
    int32_t want_x, want_y;
  } cases[] = {
      {1, 0, 0, false, 0, 0},   {0, 0, 0, false, 0, 0},  {3, 0, 0, true, 33, 33},
      {1, 50, 200, true, 50, 200}, {2, 50, 0, true, 25, 50}, {2, 0, 0, true, 50, 50},
  };
  for (const Case& c : cases) {
    const RtfScale s = rtf_picture_scale(c.columns, c.x, c.y);
    EXPECT_EQ(s.written, c.written) << c.columns << " " << c.x << " " << c.y;
    // Where no words are written, the wanted x and y are only placeholders, so they are not
    // compared.
    if (!c.written) continue;
    EXPECT_EQ(s.x, c.want_x) << c.columns << " " << c.x;
    EXPECT_EQ(s.y, c.want_y) << c.columns << " " << c.y;
  }
}

TEST_F(RtfTest, AnImageFileIsAPictureOfHexadecimalLines) {
  const std::string png = rtf_test::write_png(dir_ / "dot.png");
  Object* doc = rtf_document("picture.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  // The scale is passed as layout_x and layout_y and must come out unchanged as \picscalex50 and
  // \picscaley200.
  EXPECT_EQ(send(doc, sel::image, {item_text(attr::kind, "PNG"), item_text(attr::name, png),
                                   item_i32(attr::layout_x, 50), item_i32(attr::layout_y, 200)}),
            0)
      << log_;
  // The unreadable file still answers 0. One missing picture must not stop the document, so its
  // only trace is the warning checked in the log below.
  EXPECT_EQ(send(doc, sel::image, {item_text(attr::kind, "PNG"), item_text(attr::name, png + ".missing")}), 0);
  EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
  EXPECT_EQ(send(doc, sel::close), 0);
  EXPECT_EQ(host_delete(doc), 0);
  // Read only after close and delete, when the document has finished with its file.
  const std::string file = read_file(dir_ / "picture.rtf");
  // 89504e470d0a1a0a is the eight-byte PNG signature, so the data must start with the file's first
  // byte. The scale words stand on a line of their own before it.
  EXPECT_NE(file.find("\\pard\\plain\\qc{{\\*\\shppict{\\pict\\pngblip\n\\picscalex50\\picscaley200\n89504e470d0a1a0a"),
            std::string::npos)
      << file;
  // ae426082 is the checksum of the IEND chunk, the last four bytes of a PNG. Finding it right
  // before the closing braces shows that the data was written to its end and that the three groups
  // opened above are closed.
  EXPECT_NE(file.find("ae426082\n}}}\n{\\par}"), std::string::npos) << file;
  EXPECT_EQ(count_in_log("dot.png.missing could not be read"), 1) << log_;
  EXPECT_EQ(count_in_log("WARNING: The picture"), 1) << "a warning, not its marker\n" << log_;
  EXPECT_EQ(file.find("missing"), std::string::npos);
}

}  // namespace

namespace {
// The style's pictures: a PNG centred on its own line; a catalog entry left
// out; a GIF reported once however often it is asked for.
TEST_F(RtfTest, TheStylesPreAndPostImages) {
  const std::string png = rtf_test::write_png(dir_ / "logo.png");
  const std::string gif = (dir_ / "logo.gif").string();
  // The file exists and starts with the GIF signature, so the message expected below concerns its
  // format and not a failed read.
  std::ofstream(gif, std::ios::binary) << "GIF89a\x01\x00\x01\x00";
  Object* doc = rtf_document("styled.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  // gen_fast_path turns an attribute into its slot in the record, so the vector has a slot for
  // every index up to envslot::cell_end_text.
  std::vector<AttributeItem> record(envslot::cell_end_text + 1);
  // The document's own record pointer is kept and put back before doc_end, so that the document is
  // ended, closed and deleted with the record it had and not with this local vector.
  AttributeItem* kept = rtf_doc(doc)->record;
  rtf_doc(doc)->record = record.data();
  // Fills both image slots, then sends the message with 1 and with 0, so that each call asks for
  // both pictures. Both sends must answer 0 even when the image is left out.
  auto ask = [&](std::string_view pre, std::string_view post) {
    record[gen_fast_path(attr::preimage)] = item_text(0, pre);
    record[gen_fast_path(attr::postimage)] = item_text(0, post);
    EXPECT_EQ(send(doc, sel::put_pre_post_style_items, {item_i32(0, 1)}), 0) << log_;
    EXPECT_EQ(send(doc, sel::put_pre_post_style_items, {item_i32(0, 0)}), 0) << log_;
  };
  ask(png, "ENTRY:work.logo");
  // The same GIF in both slots is asked for twice, yet the log check below allows one message.
  ask(gif, gif);
  // Empty names ask for no picture and must not fail.
  ask("", "");
  rtf_doc(doc)->record = kept;
  EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
  EXPECT_EQ(send(doc, sel::close), 0);
  EXPECT_EQ(host_delete(doc), 0);
  const std::string file = read_file(dir_ / "styled.rtf");
  // The data follows \pngblip directly, starting with the signature's 89504e47. Unlike the scaled
  // picture in the test above, there is no line of scale words between them.
  EXPECT_EQ(rtf_test::count_of(file, "{\\line}{\\qc\n{\\*\\shppict{\\pict\\pngblip\n89504e47"), 1) << file;
  EXPECT_EQ(rtf_test::count_of(file, "}}\n\\line\\par}"), 1) << file;
  EXPECT_EQ(count_in_log("logo.gif is neither PNG nor JPEG"), 1) << log_;
  EXPECT_EQ(file.find("work.logo"), std::string::npos);
}
}  // namespace

namespace {
// A table's style pictures go before and after its rows; a table with a
// foot has none (its section is back to the body's when it ends).
TEST_F(RtfTest, ATablesPicturesUnlessItHasAFoot) {
  const std::string png = rtf_test::write_png(dir_ / "logo.png");
  for (const bool foot : {false, true}) {
    const std::string name = foot ? "foot.rtf" : "nofoot.rtf";
    Object* doc = rtf_document(name);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    // The table's data is fetched after table_start, and the record is set before the first row.
    // The vector lives until the end of the loop body, so it outlasts the table and the document
    // that use it.
    GenTableData* t = gentable_data(gendoc_data(doc)->table);
    std::vector<AttributeItem> record(envslot::cell_end_text + 1);
    record[gen_fast_path(attr::preimage)] = item_text(0, png);
    record[gen_fast_path(attr::postimage)] = item_text(0, png);
    t->widths.m.record = record.data();
    // Round 0 sends an ordinary row; round 1 runs only for a table with a foot and wraps its row
    // in foot_start and foot_end.
    for (int32_t k = 0; k < (foot ? 2 : 1); ++k) {
      if (k == 1) {
        ASSERT_EQ(send(doc, sel::foot_start), 0) << log_;
      }
      ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
      ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, k ? "total" : "cell")}), 0) << log_;
      ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
      if (k == 1) {
        ASSERT_EQ(send(doc, sel::foot_end), 0) << log_;
      }
    }
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
    EXPECT_EQ(send(doc, sel::doc_end), 0) << log_;
    EXPECT_EQ(send(doc, sel::close), 0);
    EXPECT_EQ(host_delete(doc), 0);
    const std::string file = read_file(dir_ / name);
    EXPECT_EQ(rtf_test::count_of(file, "\\pngblip"), foot ? 0 : 2) << file;
    if (!foot) {
      // find gives the first picture and rfind the last. As there are exactly two, one must stand
      // before the cell and the other after it.
      EXPECT_LT(file.find("\\pngblip"), file.find("{cell\\cell}")) << file;
      EXPECT_GT(file.rfind("\\pngblip"), file.find("{cell\\cell}")) << file;
    }
  }
}
}  // namespace

namespace {
// The table style's texts before and after the table: paragraphs of their
// own, escaped; a style without them writes none.
TEST_F(RtfTest, TheTableStylesTextsBeforeAndAfter) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("texts.rtf"))}), 0) << log_;
  // The adapter's own data lies directly behind its Object header, and the document that present
  // made is reached through it.
  Object* doc = reinterpret_cast<GenOdaData*>(reinterpret_cast<char*>(adapter_) + sizeof(Object))->document;
  ASSERT_NE(doc, nullptr);
  std::vector<AttributeItem> record(envslot::cell_end_text + 1);
  // Both tables go into one document: the first has the texts, the second has a null record and
  // must write neither of them.
  for (const bool texts : {true, false}) {
    ASSERT_EQ(send(doc, sel::table_start), 0) << log_;
    if (texts) {
      record[gen_fast_path(attr::pretext)] = item_text(0, "Before {the} table");
      record[gen_fast_path(attr::posttext)] = item_text(0, "After it");
    }
    gentable_data(gendoc_data(doc)->table)->widths.m.record = texts ? record.data() : nullptr;
    ASSERT_EQ(send(doc, sel::row_start), 0) << log_;
    ASSERT_EQ(send(doc, sel::format_cell, {item_text(attr::cell_text, texts ? "cell" : "bare")}), 0) << log_;
    ASSERT_EQ(send(doc, sel::row_end), 0) << log_;
    ASSERT_EQ(send(doc, sel::table_end), 0) << log_;
  }
  // Deleting the adapter closes the file. The pointer is then cleared because TearDown deletes an
  // adapter that is still set.
  EXPECT_EQ(host_delete(adapter_), 0);
  adapter_ = nullptr;
  const std::string file = read_file(dir_ / "texts.rtf");
  // A count of one also shows that the second table did not repeat the text.
  ASSERT_EQ(rtf_test::count_of(file, "Before \\{the\\} table"), 1) << file;
  ASSERT_EQ(rtf_test::count_of(file, "After it"), 1) << file;
  EXPECT_LT(file.find("Before"), file.find("{cell\\cell}")) << file;
  EXPECT_GT(file.find("After it"), file.find("{cell\\cell}")) << file;
  // Together with the checks above this fixes the order: Before, first cell, After, second table's
  // cell.
  EXPECT_LT(file.find("After it"), file.find("{bare\\cell}")) << file;
}
}  // namespace
