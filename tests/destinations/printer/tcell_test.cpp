// PRINTER.TCELL on the fixed-metrics test font (every character 10 wide,
// ascent 8, descent 2, line height 12; a region of 1000 by 2000 at (100,
// 200)) and the capture device: where the lines of a justified text are
// drawn, a text that reaches the page bottom continuing on the next page,
// the page-count group markers, and the link marks of link texts.
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "../generic/engine/engine_fixture.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/oda/quvoda.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "destinations/printer/quvpso.h"
#include "destinations/printer/tables/link_mark.h"
#include "destinations/printer/tables/tcell.h"
#include "host/graphics/image_module.h"

namespace {
using testing_support::EngineTest;
using testing_support::TestRecord;
constexpr int32_t kUrlSlot = 23;
constexpr int32_t kBackgroundImageSlot = 14;
constexpr int32_t kImageDraw = 9001;
constexpr int32_t kFormatted = genflag::verbatim | genflag::formatted;
// A PNG of 2 by 1 pixels.
const char kBackgroundPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x7b\x40\xe8\xdd\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x00\x08\xfe\x01\xff"
    "\xc6\x9e\x79\xf7\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

class PrinterCell : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvpso", quvpso);
    with_string_store();
  }
  void TearDown() override {
    for (Object* c : made_) host_delete(c);
    EngineTest::TearDown();
  }
  // A cell with a text (taken as it stands) and style values.
  // A text holding references to live records is a formatted string of the
  // engine (`flags` with genflag::formatted): verbatim text from elsewhere
  // has its commands written as text.
  Object* cell(const std::string& text, std::vector<AttributeItem> slots, std::vector<AttributeItem> start = {},
               std::vector<AttributeItem> end = {}, int32_t flags = genflag::verbatim) {
    records_.emplace_back();
    TestRecord& r = records_.back();
    for (const AttributeItem& it : slots) r.slots[it.id] = it;
    Object* c = nullptr;
    AttributeItem page = item_ptr(attr::page_globals, g_);
    EXPECT_EQ(host_new_inst("printer", "tcell", &c, nullptr, 1, &page), 0) << log_;
    if (!c) return nullptr;
    made_.push_back(c);
    start.push_back(item_list(attr::resolved, r.slots, kEnvSlots));
    start.push_back(item_text(attr::cell_text, text));
    start.push_back(item_i32(attr::text_flags, flags));
    EXPECT_EQ(wobmth(c, nullptr, sel::cell_start, int32_t(start.size()), start.data()), 0) << log_;
    EXPECT_EQ(wobmth(c, nullptr, sel::cell_end, int32_t(end.size()), end.data()), 0) << log_;
    return c;
  }
  static AttributeItem slot(int32_t k, int32_t v) { return AttributeItem{item_i32(int16_t(k), v)}; }
  static AttributeItem letter(int32_t k, const char* l) { return item_text(int16_t(k), l); }
  std::string text_of(Object* c) {
    const GenString& t = gencell_data(c)->text;
    return std::string(t.text ? t.text : "", static_cast<size_t>(t.length));
  }
  // The text drawn, one entry per text call: x (region-relative), baseline, text.
  struct Drawn {
    int32_t x, y;
    std::string text;
  };
  std::vector<Drawn> drawn_text() const {
    std::vector<Drawn> out;
    for (const DrawOp& o : e_->ops())
      if (o.op == drawop::text && !o.raw) out.push_back({o.a[0] - 100, o.a[1] - 200, o.text});
    return out;
  }
  std::vector<std::string> raw_text() const {
    std::vector<std::string> out;
    for (const DrawOp& o : e_->ops())
      if (o.op == drawop::text && o.raw) out.push_back(o.text);
    return out;
  }
  // A 2 by 1 picture on disk, the record of an image of it, and its handle.
  uint64_t picture(ImageRecord* image, const std::string& name) {
    picture_file_ = ::testing::TempDir() + name;
    std::ofstream out(picture_file_, std::ios::binary);
    out.write(kBackgroundPng, sizeof kBackgroundPng - 1);
    image->has_natural_size = 1;
    image->natural_width = 2;
    image->natural_height = 1;
    image->source = picture_file_.c_str();
    return gen_ref_add_image(image);
  }
  // The boxes the image library was asked to draw into.
  std::vector<std::vector<int32_t>> drawn_images() const {
    std::vector<std::vector<int32_t>> out;
    if (g_->images)
      for (const auto& [op, call] : g_->images->calls)
        if (op == kImageDraw) out.emplace_back(call.box, call.box + 4);
    return out;
  }
  Status place(Object* c, int32_t x, int32_t y) {
    EXPECT_EQ(send(c, sel::set_attrs, item_i32(attr::layout_x, x)), 0);
    return send(c, sel::set_attrs, item_i32(attr::layout_y, y));
  }

  std::vector<Object*> made_;
  std::deque<TestRecord> records_;
  std::string picture_file_;
};

TEST_F(PrinterCell, LinesAreJustifiedInTheBox) {
  struct Case {
    const char* name;
    const char* justify;
    int32_t column_width;
    const char* text;
    int32_t x;  // of the line, in a column at 10 with paddings of 20
  };
  const Case cases[] = {
      {"left", "L", 100, "ab", 10 + 20},
      {"right", "R", 100, "ab", 10 + 20 + 100 - 40 - 20},
      {"centre", "C", 100, "ab", 10 + 20 + (100 - 40 - 20) / 2},
      {"right, wider than its space: left of its padding", "R", 45, "a", 10 + 20 + 45 - 40 - 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    host_draw_clear(e_->device);
    ColumnSpec column{};
    column.x = 10;
    column.width = column.content_width = k.column_width;
    Object* c = cell(k.text, {letter(envslot::horizontal, k.justify), slot(envslot::margin_left, 20),
                            slot(envslot::margin_right, 20)},
                     {item_ptr(attr::cell_first_column, &column)});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(place(c, 0, 50), 0);
    ASSERT_EQ(send(c, sel::render), 0) << log_;
    const std::vector<Drawn> d = drawn_text();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].text, k.text);
    EXPECT_EQ(d[0].x, k.x);
    EXPECT_EQ(d[0].y, 50);
  }
}

TEST_F(PrinterCell, ADecimalCellInTheHeadIsDrawnRight) {
  ColumnSpec column{};
  column.width = column.content_width = 100;
  column.decimal_after = 30;
  Object* head = cell("1.5", {letter(envslot::horizontal, "D")},
                      {item_ptr(attr::cell_first_column, &column), item_i32(attr::table_section, section::head)});
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(place(head, 0, 20), 0);
  ASSERT_EQ(send(head, sel::render), 0) << log_;
  const std::vector<Drawn> d = drawn_text();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].x + 30, 100) << "its right edge on the column's";
}

// A text of many lines on a region whose usable bottom leaves room for some:
// the cell stops, keeps where, and its next rendering goes on from there,
// the last two lines together.
TEST_F(PrinterCell, TextThatReachesTheBottomGoesOnNextPage) {
  std::string text;
  for (int k = 0; k < 10; ++k) text += "w" + std::to_string(k) + " ";
  ColumnSpec column{};
  column.width = column.content_width = 30;  // one word a line
  Object* c = cell(text, {}, {item_ptr(attr::cell_first_column, &column)});
  ASSERT_NE(c, nullptr);
  g_->minipages[0].height = 8 + 12 * 5 + 2;  // the baselines 8, 20, ... 56 and their descent fit
  ASSERT_EQ(place(c, 0, 8), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  std::vector<Drawn> first = drawn_text();
  AttributeItem resume = item_i32(attr::resume_pending, 0);
  ASSERT_EQ(send(c, sel::get_attrs, resume), 0);
  ASSERT_GT(item_int(resume), 0) << "the cell goes on";
  ASSERT_FALSE(first.empty());
  EXPECT_LE(first.back().y + 2, g_->minipages[0].height);
  host_draw_clear(e_->device);
  g_->minipages[0].height = 2000;
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  std::vector<Drawn> second = drawn_text();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front().text, "w" + std::to_string(first.size()));
  EXPECT_EQ(second.back().text, "w9");
  EXPECT_EQ(first.size() + second.size(), 10u) << "every line once";
  EXPECT_GE(second.size(), 2u);
  ASSERT_EQ(send(c, sel::get_attrs, resume), 0);
  EXPECT_EQ(item_int(resume), 0);
}

TEST_F(PrinterCell, APageCountIsGroupedAtTheEnd) {
  const std::string count = cmd("@");
  Object* c = cell("Page 1 of " + count, {}, {}, {item_text(attr::cell_prefix_text, "<"),
                                                    item_text(attr::cell_suffix_text, ">")});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(text_of(c), "<" + cmd("<_") + "Page 1 of " + count + cmd(">") + ">");
  Object* plain = cell("Page 1", {});
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(text_of(plain), "Page 1") << "no count, no group";
}

TEST_F(PrinterCell, ARightJustifiedGroupOpenerCarriesR) {
  Object* c = cell("of " + cmd("@"), {letter(envslot::horizontal, "R")});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(place(c, 0, 20), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  bool opener = false;
  for (const Drawn& d : drawn_text()) opener |= d.text == cmd("<R");
  EXPECT_TRUE(opener);
}

// The style's background picture is stretched to the box inside the cell's
// rules, its bottom on theirs; the style's own picture keeps its size.
TEST_F(PrinterCell, ABackgroundPictureFillsTheBoxInsideTheRules) {
  ImageRecord image{};
  const uint64_t handle = picture(&image, "pso_cell_background.png");
  ColumnSpec column{};
  column.x = 10;
  column.width = column.content_width = 100;
  const std::string background = reference('I', handle);
  Object* c = cell("ab", {item_text(kBackgroundImageSlot, background),
                          slot(envslot::border_top_width, 2), slot(envslot::border_bottom_width, 2),
                          slot(envslot::border_left_width, 3), slot(envslot::border_right_width, 3)},
                   {item_ptr(attr::cell_first_column, &column)});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(place(c, 0, 50), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  const std::vector<std::vector<int32_t>> drawn = drawn_images();
  ASSERT_EQ(drawn.size(), 1u) << "the picture is drawn";
  const int32_t top = 200 + 50 - 8;  // the box's top: the baseline less the ascent
  const int32_t bottom = top + 10;
  EXPECT_EQ(drawn[0], (std::vector<int32_t>{100 + 10 + 3, top + 2, 100 + 10 + 100 - 3, bottom - 2}));
  EXPECT_EQ(image.scale_mode, 0) << "the style's picture is not changed";
  EXPECT_EQ(image.requested_width, 0);
  gen_ref_forget_image(handle);
}

// A picture in a cell's text is sized against the area inside the cell's
// rules and paddings, not against the page, and stands at the area's left
// edge; a picture of its natural size keeps it.
TEST_F(PrinterCell, APictureInTheTextIsSizedByTheCell) {
  struct Case {
    const char* name;
    int32_t scale_mode;
    int32_t width, height;
  };
  const Case cases[] = {
      {"as wide as the area inside the paddings", 3, 200 - 20 - 20 - 2 - 2, (200 - 20 - 20 - 2 - 2) / 2},
      {"its natural size", 0, 2 * 300 / 150, 300 / 150},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (g_->images) g_->images->calls.clear();
    ImageRecord image{};
    const uint64_t handle = picture(&image, "pso_cell_inline.png");
    image.scale_mode = k.scale_mode;
    ColumnSpec column{};
    column.x = 10;
    column.width = column.content_width = 200;
    Object* c = cell(reference('I', handle), {slot(envslot::margin_left, 20), slot(envslot::margin_right, 20),
                                              slot(envslot::border_left_width, 2),
                                              slot(envslot::border_right_width, 2)},
                     {item_ptr(attr::cell_first_column, &column)});
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(place(c, 0, 300), 0);
    ASSERT_EQ(send(c, sel::render), 0) << log_;
    const std::vector<std::vector<int32_t>> drawn = drawn_images();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0][0], 100 + 10 + 2 + 20) << "at the area's left edge";
    EXPECT_EQ(drawn[0][2] - drawn[0][0], k.width);
    EXPECT_EQ(drawn[0][3] - drawn[0][1], k.height);
    EXPECT_EQ(g_->image_box_set, 0) << "the page's image box is back";
    gen_ref_forget_image(handle);
  }
}

// The cell's measure sizes a picture scaled to its box against the room of
// the cell's lines, as the cell draws it: the row is as tall as the picture
// drawn, not as a picture as wide as the page.
TEST_F(PrinterCell, APictureScaledToItsBoxIsMeasuredAsTallAsItIsDrawn) {
  ImageRecord image{};
  const uint64_t handle = picture(&image, "pso_cell_measured.png");
  image.scale_mode = 3;
  ColumnSpec column{};
  column.width = column.content_width = 200;
  Object* c = cell(reference('I', handle), {slot(envslot::margin_left, 20), slot(envslot::margin_right, 20)},
                   {item_ptr(attr::cell_first_column, &column)}, {}, kFormatted);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(send(c, sel::measure, item_i32(attr::measure_kind, 0)), 0) << log_;
  const int32_t measured = gencell_data(c)->box.w[lbox::ascent];
  ASSERT_EQ(place(c, 0, measured), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  const std::vector<std::vector<int32_t>> drawn = drawn_images();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0][2] - drawn[0][0], 200 - 20 - 20);
  EXPECT_EQ(measured, drawn[0][3] - drawn[0][1]) << "measured as tall as drawn";
  EXPECT_EQ(g_->image_box_set, 0) << "the page's image box is back";
  gen_ref_forget_image(handle);
}

// A small picture after a word stands on the word's line when both fit,
// its bottom on the line's baseline, right after the word.
TEST_F(PrinterCell, APictureAfterTextStaysOnItsLineWhenItFits) {
  ImageRecord image{};
  const uint64_t handle = picture(&image, "pso_cell_after_text.png");
  image.scale_mode = 0;
  ColumnSpec column{};
  column.width = column.content_width = 200;
  Object* c = cell("Pic" + reference('I', handle), {}, {item_ptr(attr::cell_first_column, &column)}, {}, kFormatted);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(send(c, sel::measure, item_i32(attr::measure_kind, 0)), 0) << log_;
  EXPECT_EQ(gencell_data(c)->box.w[lbox::ascent] + gencell_data(c)->box.w[lbox::depth], 8 + 2) << "one line";
  ASSERT_EQ(place(c, 0, 100), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  const std::vector<Drawn> words = drawn_text();
  const std::vector<std::vector<int32_t>> pictures = drawn_images();
  ASSERT_EQ(words.size(), 1u);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0][0] - 100, words[0].x + 30) << "right after the word";
  EXPECT_EQ(pictures[0][3] - 200, words[0].y) << "on the word's baseline";
  gen_ref_forget_image(handle);
}

// Leaders in a table cell fill up to the cell's right padding and the text
// after them ends there, not at the page's right edge; a paragraph (a cell
// in no column) keeps the page's.
TEST_F(PrinterCell, LeadersEndAtTheCellsRightEdge) {
  const std::string line = "Ch" + cmd("7P") + "." + cmd("8P") + "9";
  ColumnSpec column{};
  column.x = 10;
  column.width = column.content_width = 200;
  Object* c = cell(line, {slot(envslot::margin_left, 20), slot(envslot::margin_right, 20),
                          slot(envslot::border_right_width, 3)},
                   {item_ptr(attr::cell_first_column, &column)});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(place(c, 0, 50), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  std::vector<Drawn> d = drawn_text();
  ASSERT_GE(d.size(), 4u);
  EXPECT_EQ(d.front().text, "Ch");
  EXPECT_EQ(d.back().text, "9");
  const int32_t right = 10 + 200 - 3 - 20;
  EXPECT_EQ(d.back().x + 10, right);
  for (size_t k = 1; k + 1 < d.size(); ++k) {
    EXPECT_EQ(d[k].text, ".");
    EXPECT_LE(d[k].x + 10, d.back().x);
  }
  EXPECT_EQ(g_->leader_limit, 0) << "the page's limit is back";
  host_draw_clear(e_->device);
  Object* paragraph = cell(line, {});
  ASSERT_NE(paragraph, nullptr);
  ASSERT_EQ(place(paragraph, 0, 50), 0);
  ASSERT_EQ(send(paragraph, sel::render), 0) << log_;
  d = drawn_text();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.back().x + 10, 1000) << "the region's right edge";
}

TEST(LinkTarget, WhereALinkGoes) {
  using K = LinkTarget::Kind;
  struct Case {
    const char* link;
    const char* base;
    K kind;
    const char* destination;
    const char* file;
    const char* address;
  };
  const Case cases[] = {
      {"#Sect1", "", K::destination, "Sect1", "", ""},
      {"#", "", K::none, "", "", ""},
      {"x.pdf#n", "", K::other_file, "n", "x.pdf", ""},
      {"Reports/Q1.PDF", "", K::other_file, "", "Reports/Q1.PDF", ""},
      {"file:/tmp/Notes.txt", "", K::address, "", "", "file:/tmp/Notes.txt"},
      {"run.sh", "", K::address, "", "", "file:run.sh"},
      {"http:http://a.com/X(1)", "", K::address, "", "", "http://a.com/X(1)"},
      {"HTTPS://a.com/Page#Top", "", K::address, "", "", "HTTPS://a.com/Page#Top"},
      {"page2.pdf", "http://host/", K::address, "", "", "http://host/page2.pdf"},
      {":/abs.pdf", "", K::other_file, "", "/abs.pdf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const LinkTarget t = pso_link_target(c.link, c.base);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.destination, c.destination);
    EXPECT_EQ(t.file, c.file);
    EXPECT_EQ(t.address, c.address);
  }
  EXPECT_EQ(pso_link_target(std::string(300, 'a') + ".txt", "").address.size(), 256u);
}

TEST_F(PrinterCell, ALinkIsAMarkOverTheCell) {
  g_->flags |= 0x100;
  Object* c = cell("Go", {letter(kUrlSlot, "http://a.com/x(1)\\y")});
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(place(c, 5, 20), 0);
  ASSERT_EQ(send(c, sel::render), 0) << log_;
  const std::vector<std::string> pieces = raw_text();
  std::string mark;
  for (const std::string& p : pieces) mark += p + " ";
  EXPECT_NE(mark.find("/Subtype /Link"), std::string::npos) << mark;
  EXPECT_NE(mark.find("<< /S /URI /URI (http://a.com/x\\(1\\)\\\\y) >>"), std::string::npos) << mark;
  EXPECT_NE(mark.find("/Border [ 0 0 0 ]"), std::string::npos) << mark;
  EXPECT_NE(mark.find("/ANN pdfmark"), std::string::npos) << mark;
  ASSERT_EQ(drawn_text().size(), 1u);
}
}  // namespace
