// The graphics library stand-in: segments and device entries kept in
// catalogs (with every stored count checked), the editing services, and the
// player onto a recording device or into a PNG image with its hot spots.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/graphics/draw_device.h"
#include "host/stores/files.h"
#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "host/core/narrowing.h"
#include "host/graphics/printer_device.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::TempLibraries;

// Points are x and y in turn, so four numbers give two opposite corners.
GraphElement element(int32_t kind, std::vector<double> points, std::string link = {}) {
  GraphElement e;
  e.kind = kind;
  e.points = std::move(points);
  e.link = std::move(link);
  return e;
}

// The tests depend on the order and numbers here: element 0 is the title, 1 the frame, 2 the
// drawing, and only the drawing has a link. In these units y grows upward, so the title at 45 to
// 48 lies above the frame, which ends at 40.
GraphSegment small_segment(std::string name = "BARS") {
  GraphSegment s;
  s.name = std::move(name);
  s.flags = gseg::keep_box;
  s.width = 100;
  s.height = 50;
  s.elements = {element(gseg::title, {10, 45, 90, 48}), element(gseg::frame, {10, 10, 90, 40}),
                element(gseg::drawing, {20, 10, 30, 30}, "href=\"a.html\"")};
  return s;
}

// Gives a test the library GLIB on a directory below the temporary root; segments and device
// entries are then written to catalogs in it.
class GraphLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = libraries_.root() / "graphs";
    std::filesystem::create_directories(dir_);
    ASSERT_EQ(host_library_assign("GLIB", dir_.string(), false), 0);
  }
  // Writes an entry record by record, as a damaged or foreign member would be.
  void write_raw(std::string_view name, std::string_view type, std::string_view catalog,
                 const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& records) {
    // Going through the file calls and not the segment or device writers lets a test store counts
    // that contradict the records. The pairs are record id and bytes, written in the order given.
    FileNameBlock b = file_name_block("GLIB", catalog, name, type, file_write);
    HostFile* f = nullptr;
    ASSERT_EQ(xhoopen(&b, &f), 0);
    for (const auto& [id, bytes] : records) xhowrit(f, bytes.data(), size32(bytes.size()), id);
    ASSERT_EQ(xhoclos(f), 0);
  }

  TempLibraries libraries_{"graphlib"};
  std::filesystem::path dir_;
};

TEST_F(GraphLibraryTest, SegmentRoundTripKeepsElementsFlagsAndLinks) {
  const GraphSegment s = small_segment();
  ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
  GraphSegment back;
  // Reading back with lower-case names shows that library, catalog and entry are found in any
  // case.
  ASSERT_EQ(host_grseg_read("glib", "gseg", "bars", &back), 0);
  EXPECT_EQ(back.name, "BARS");
  EXPECT_EQ(back.flags, gseg::keep_box);
  EXPECT_EQ(back.height, 50);
  ASSERT_EQ(back.elements.size(), 3u);
  EXPECT_EQ(back.elements[1].kind, gseg::frame);
  EXPECT_EQ(back.elements[1].points, (std::vector<double>{10, 10, 90, 40}));
  EXPECT_EQ(back.elements[2].link, "href=\"a.html\"");
  EXPECT_TRUE(status_is(host_grseg_read("GLIB", "GSEG", "NONE", &back), st::entry_not_found));
}

// Each stored count or length that does not fit its record makes the member
// unreadable; the catalog's other entries still read.
TEST_F(GraphLibraryTest, StoredCountsThatDoNotFitAreRefused) {
  // Shares the catalog with the damaged member, and is read again after each case.
  ASSERT_EQ(host_grseg_write("GLIB", "GSEG", small_segment("GOOD")), 0);
  std::vector<uint8_t> header(gseg::header_size, 0);
  std::memcpy(header.data(), "BAD     ", 8);
  header[16] = 1;
  auto with_count = [&](uint32_t n) {
    std::vector<uint8_t> h = header;
    // The element count is a big-endian 32-bit number at byte 20, so the 20-byte header among the
    // cases stops just before it.
    be::store32(h.data() + 20, n);
    return h;
  };
  auto element_record = [](int16_t points, int16_t link, size_t length) {
    std::vector<uint8_t> r(length, 0);
    be::store16(r.data(), 5);
    // The point count is at byte 8 and the link length at byte 10, both 16 bits wide; the cast
    // keeps the bits of -1. Behind 16 fixed bytes each point takes 16 more, so two points need 48
    // bytes and do not fit the 32 given. The rows with 19 points or a link of 41 have records of
    // matching length and are refused all the same.
    be::store16(r.data() + 8, static_cast<uint16_t>(points));
    be::store16(r.data() + 10, static_cast<uint16_t>(link));
    return r;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> records;
  };
  const Case cases[] = {
      {"more elements than records", {{1, with_count(2)}, {323, element_record(1, 0, 32)}}},
      {"element count beyond the bound", {{1, with_count(0x7FFFFFFF)}}},
      {"negative element count", {{1, with_count(0xFFFFFFFF)}}},
      {"points beyond the record", {{1, with_count(1)}, {323, element_record(19, 0, 16 + 19 * 16)}}},
      {"points past the record's end", {{1, with_count(1)}, {323, element_record(2, 0, 32)}}},
      {"negative point count", {{1, with_count(1)}, {323, element_record(-1, 0, 16)}}},
      {"link beyond its room", {{1, with_count(1)}, {323, element_record(0, 41, 57)}}},
      {"element record too long", {{1, with_count(1)}, {323, std::vector<uint8_t>(400, 0)}}},
      {"short header", {{1, std::vector<uint8_t>(20, 0)}}},
      {"no header", {{323, element_record(0, 0, 16)}}},
  };
  for (const Case& c : cases) {
    write_raw("BAD", "GRSEG", "GSEG", c.records);
    GraphSegment s;
    EXPECT_TRUE(status_is(host_grseg_read("GLIB", "GSEG", "BAD", &s), st::stream_unreadable)) << c.what;
    // A refused member must not leave some of its elements in the result.
    EXPECT_TRUE(s.elements.empty()) << c.what;
    GraphSegment good;
    EXPECT_EQ(host_grseg_read("GLIB", "GSEG", "GOOD", &good), 0) << c.what;
  }
}

TEST_F(GraphLibraryTest, DeviceEntriesAreReadAndCheckedAndTheirStampFollowsChanges) {
  ASSERT_EQ(host_device_write("GLIB", "PNG", "QUVGDIMG", "PNG", "PNG image", 2), 0);
  DeviceHeader h{};
  std::vector<uint8_t> sections;
  uint64_t first = 0, again = 0, changed = 0;
  // The stamp is compared over three reads: it stays the same while the entry is untouched and
  // differs once the entry is written again with other contents.
  ASSERT_EQ(host_device_read("GLIB", "png", &h, &sections, &first), 0);
  // The header's text fields are compared by length, 8 characters each; shorter names come back
  // filled with blanks, as "PNG" does.
  EXPECT_EQ(std::string(h.marker, 8), "version7");
  EXPECT_EQ(std::string(h.driver, 8), "QUVGDIMG");
  EXPECT_EQ(std::string(h.format, 8), "PNG     ");
  EXPECT_EQ(sections.size(), 2u * gdev::section_size);
  // The sections and the stamp are optional: a null pointer is passed for what a caller does not
  // want.
  ASSERT_EQ(host_device_read("GLIB", "PNG", &h, nullptr, &again), 0);
  EXPECT_EQ(first, again);
  ASSERT_EQ(host_device_write("GLIB", "PNG", "QUVGDIMG", "JFIF", "now JPEG", 0), 0);
  ASSERT_EQ(host_device_read("GLIB", "PNG", &h, nullptr, &changed), 0);
  EXPECT_NE(first, changed);

  std::vector<uint8_t> header(gdev::header_size, ' ');
  std::memcpy(header.data(), "version7", 8);
  be::store32(header.data() + 64, 3);  // three sections promised, one stored
  write_raw("BROKEN", "DEV", "DEVICES", {{1, header}, {2, std::vector<uint8_t>(gdev::section_size, 0)}});
  EXPECT_TRUE(status_is(host_device_read("GLIB", "BROKEN", &h, &sections, nullptr), st::stream_unreadable));
  // Here the header promises 100000 sections and none follows, which must be refused like the
  // smaller mismatch before.
  be::store32(header.data() + 64, 100000);
  write_raw("BROKEN", "DEV", "DEVICES", {{1, header}});
  EXPECT_TRUE(status_is(host_device_read("GLIB", "BROKEN", &h, &sections, nullptr), st::stream_unreadable));
  EXPECT_EQ(host_device_read("GLIB", "PNG", &h, nullptr, nullptr), 0);
}

TEST_F(GraphLibraryTest, EditsShiftThenScaleWhatIsNotDeletedAndTheBoxFollows) {
  GraphSegment s = small_segment();
  s.elements[0].flags |= gseg::deleted;
  ASSERT_EQ(gtrrbox(&s), 0);
  EXPECT_TRUE(s.has_box);
  EXPECT_EQ(s.box[3], 40);  // the deleted title is not in the box
  // The answer counts the edits, 3, not the two elements left. For the frame, x 10 and 90 become
  // (10 + 5) * 2 = 30 and (90 + 5) * 2 = 190, and y 10 and 40 become (10 - 10) * 3 = 0 and (40 -
  // 10) * 3 = 90. Scaling first would give other numbers.
  EXPECT_EQ(gedaply(&s, {{gseg::shift_x, 5, 0}, {gseg::shift_y, -10, 0}, {gseg::scale, 2, 3}}), 3);
  EXPECT_EQ(s.elements[1].points, (std::vector<double>{30, 0, 190, 90}));
  EXPECT_EQ(s.elements[0].points, (std::vector<double>{10, 45, 90, 48}));
  EXPECT_EQ(s.edits, (std::vector<int32_t>{gseg::shift_x, gseg::shift_y, gseg::scale}));
  // The box is brought up to date by gedaply itself, without another call of gtrrbox; index 2 is
  // the right edge, index 3 the top.
  EXPECT_EQ(s.box[2], 190);
}

TEST_F(GraphLibraryTest, PlayDrawsOneRectanglePerElementLeftOnADevice) {
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  GraphSegment s = small_segment();
  s.elements[0].flags |= gseg::deleted;
  SubLibraryAnchor anchor{};
  GraphContext* c = nullptr;
  ASSERT_EQ(ggznew("qupvrt", &c), 0);
  EXPECT_STREQ(c->device, "QUPVRT");
  // A new context has no segment yet, so playing it is refused. gginit ties it to the anchor and
  // ggbtbl gives the anchor its segment; the device has to be set as well before the play that
  // succeeds.
  EXPECT_TRUE(status_is(ggplay(c), graph_st::no_segment));
  gginit(c, &anchor);
  ggbtbl(&anchor, &s);
  c->device_out = device;
  ASSERT_EQ(ggplay(c), 0);
  // Measured from the top of a graph 50 high, the frame runs from 50 - 40 = 10 to 50 - 10 = 40, so
  // its numbers read the same from either edge.
  const std::vector<DrawOp> ops = host_draw_ops(device);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].op, drawop::rect);
  // The frame, with the graph's top edge at the device's top.
  EXPECT_EQ((std::vector<int32_t>(ops[0].a, ops[0].a + 5)), (std::vector<int32_t>{10, 10, 90, 40, gseg::frame}));
  ggzfree(c);
  yuggcls(device);
}

// Corners at the ends of the device's range make an extent no device unit
// holds: the play answers size_too_large instead of a wrapped rectangle.
TEST_F(GraphLibraryTest, PlayRefusesAnElementWhoseExtentNoDeviceUnitHolds) {
  // In the first case each corner fits 32 bits but the width, 4294967200, does not. In the second
  // the corners themselves are out of range. The third is 2000000000 wide, below the limit of
  // 2147483647, and is drawn.
  const struct {
    std::vector<double> points;
    bool drawn;
  } cases[] = {{{-2147483600.0, 10, 2147483600.0, 40}, false},
               {{10, -3e9, 90, 3e9}, false},
               {{-1e9, 10, 1e9, 40}, true}};
  for (const auto& c : cases) {
    PrinterDevice* device = nullptr;
    ASSERT_EQ(yuggpre(0, &device), 0);
    GraphSegment s = small_segment();
    s.elements = {element(gseg::frame, c.points)};
    SubLibraryAnchor anchor{};
    GraphContext* g = nullptr;
    ASSERT_EQ(ggznew("qupvrt", &g), 0);
    gginit(g, &anchor);
    ggbtbl(&anchor, &s);
    g->device_out = device;
    const Status played = ggplay(g);
    EXPECT_EQ(c.drawn, !failed(played)) << c.points[0];
    EXPECT_EQ(status_is(played, st::size_too_large), !c.drawn);
    // A refused element leaves no operation behind. The device is new for each case, so the count
    // is that of this play alone.
    EXPECT_EQ(host_draw_ops(device).size(), c.drawn ? 1u : 0u);
    ggzfree(g);
    yuggcls(device);
  }
}

// What collect gathers during a play, and the status it gives back for each spot.
struct Spots {
  std::vector<std::string> texts;
  std::vector<std::string> shapes;
  std::vector<double> first_points;
  Status answer = 0;
};
// collect has no argument for its own data, so it finds the current test's Spots here. It must be
// set before a play that reports spots.
Spots* g_spots = nullptr;
Status collect(GraphHotSpot* spot) {
  // Text and shape are copied by length, 4 characters for the shape, so no terminator is needed.
  g_spots->texts.emplace_back(spot->text, static_cast<size_t>(spot->text_length));
  g_spots->shapes.emplace_back(spot->shape, 4);
  // Only the first spot's points are kept, two numbers per point.
  if (g_spots->first_points.empty())
    g_spots->first_points.assign(spot->points, spot->points + 2 * static_cast<int>(spot->point_count));
  return g_spots->answer;
}

TEST_F(GraphLibraryTest, ImagePlayWritesAPngAndReportsHotSpots) {
  GraphSegment s = small_segment();
  s.elements.push_back(element(gseg::drawing, {40, 10, 50, 20, 45, 30}, "href=\"b.html\""));
  s.elements.push_back(element(gseg::drawing, {60, 10, 70, 20}, "gone"));
  s.elements.back().flags |= gseg::deleted;
  SubLibraryAnchor anchor{};
  anchor.segment = &s;
  GraphContext* c = nullptr;
  ASSERT_EQ(ggznew("PNG", &c), 0);
  gginit(c, &anchor);
  Spots spots;
  g_spots = &spots;
  GraphWebOutput web{collect, nullptr, nullptr};
  c->web = &web;
  c->image_kind = gseg::image_png;
  c->image_width = 200;
  c->image_height = 100;
  c->image_file = (dir_ / "bars.png").string();
  ASSERT_EQ(ggplay(c), 0);
  // Of five elements, the title and frame have no link and the last is deleted, which leaves two
  // spots. Two points make a RECT, three a POLY.
  EXPECT_EQ(spots.texts, (std::vector<std::string>{"href=\"a.html\"", "href=\"b.html\""}));
  EXPECT_EQ(spots.shapes, (std::vector<std::string>{"RECT", "POLY"}));
  // The graph of 100 by 50 fills 200 by 100 pixels, so the scale is 2: x 20 and 30 become 40 and
  // 60, y 10 becomes (50 - 10) * 2 = 80 and y 30 becomes 40.
  EXPECT_EQ(spots.first_points, (std::vector<double>{40, 80, 60, 40}));  // pixels, y from the top

  FILE* f = std::fopen(c->image_file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // libpng wants the structure zeroed and its version set before reading starts. As only the
  // header is read, the image has to be freed explicitly afterwards.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_stdio(&image, f), 0);
  EXPECT_EQ(image.width, 200u);
  EXPECT_EQ(image.height, 100u);
  png_image_free(&image);
  std::fclose(f);

  // A collector that fails ends the replay with its status.
  spots = {};
  spots.answer = st::make(0x80000000u);
  c->image_kind = gseg::image_gif;  // a GIF is named but not written
  EXPECT_EQ(ggplay(c), st::make(0x80000000u));
  // The second link is not reported, as the replay stopped at the first.
  EXPECT_EQ(spots.texts.size(), 1u);
  // spots is local to the test, so the pointer must not outlive it.
  g_spots = nullptr;
  ggzfree(c);
}

TEST_F(GraphLibraryTest, InstallsAreRecordedAndCanBeMadeToFail) {
  // The recorded installs and the forced failures are shared by the whole program, so they are
  // cleared at both ends of the test.
  host_graph_clear_installs();
  EXPECT_EQ(wiinstl(262265, "quvxgtr ", 1), 0);
  host_graph_fail_install("QUVXGED");
  EXPECT_TRUE(status_is(wiinstl(262277, "QUVXGED", 1), graph_st::not_installed));
  // The name is recorded in upper case without its trailing blank, and the refused install is not
  // in the list.
  EXPECT_EQ(host_graph_installs(), (std::vector<std::string>{"QUVXGTR"}));
  host_graph_clear_installs();
  EXPECT_TRUE(host_graph_installs().empty());
  // Clearing also lifts the forced failure: the same install now succeeds.
  EXPECT_EQ(wiinstl(262277, "QUVXGED", 1), 0);
  host_graph_clear_installs();
}

}  // namespace
