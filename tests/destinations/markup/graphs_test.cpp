// Graphs in a markup document, written by the trace tagset: the image format
// of a device entry and the device the replay is asked for, the events
// around a replayed graph (output object, image map, alignment, border,
// image) with the replay stood in for, the metafile applet and the applet
// and control objects of begin_create_graph and end_create_graph, the flag
// stack back where it began after each, a missing segment reported, and a
// stored graph replayed for real into a PNG file that libpng reads.
#include <png.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/graph/hot_spots.h"
#include "destinations/markup/document/graph_format.h"
#include "gap/gap.h"
#include "host/graphics/graph_library.h"
#include "host/graphics/graphics_control.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "host/stores/libraries.h"
#include "support/class_builder.h"
#include "tests/destinations/markup/table_fixture.h"
#include "tests/destinations/html/graph_replay_double.h"
#include "yol/include/attribute_lists.h"

using namespace testing_support;

namespace {

std::string g_device;  // what the adapter double answers as its device
std::string g_gpath;
// Borrowed from the test that sets it; while it is null the adapter answers that it has no
// attribute list.
AttributeList* g_attributes = nullptr;

// Each item gets its own answer and status. An attribute the double does not know is marked as not
// set in its item, while the call as a whole still succeeds.
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::device) {
      it = item_text(it.id, g_device);
    } else if (it.id == attr::gpath_path) {
      it = item_text(it.id, g_gpath);
    } else if (it.id == attr::gpath_kind) {
      answer_i32(it, 1);
      it.status = 0;
    } else if (it.id == attr::attribute_list && g_attributes) {
      it.v.ptr = g_attributes;
      it.status = 0;
    } else {
      it.status = st::attr_not_set;
    }
  }
  return 0;
}

// Links are "<name>".
Status adapter_href(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Static, so that the text outlives the call that answers with it; the next call overwrites it.
  static std::string link;
  link = "<";
  // Item 0 is where the answer goes, so the search for the file's path begins at item 1. A path of
  // pie.png is answered as <pie.png>.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::file_path) link += std::string(items[i].text_view());
  link += ">";
  items[0] = item_text(items[0].id, link);
  return 0;
}

// Builds a device entry in memory. Its type is stored high byte first in bytes 4 to 7 of the
// section, so 7201 becomes 0, 0, 0x1C, 0x21. The entry points into the caller's vector, which must
// outlive it and keep its size.
DeviceEntry entry(const char* driver, const char* signature, int32_t type, std::vector<uint8_t>* sections) {
  DeviceEntry e{};
  // Header fields are padded with blanks and carry no terminator, so an empty signature leaves its
  // field all blank. The copies below take the length of the source, so a name must fit its field.
  std::memset(&e.header, ' ', sizeof e.header);
  std::memcpy(e.header.driver, driver, std::strlen(driver));
  std::memcpy(e.header.format, signature, std::strlen(signature));
  sections->assign(gdev::section_size, 0);
  (*sections)[4] = static_cast<uint8_t>(type >> 24), (*sections)[5] = static_cast<uint8_t>(type >> 16);
  (*sections)[6] = static_cast<uint8_t>(type >> 8), (*sections)[7] = static_cast<uint8_t>(type);
  e.sections = sections->data();
  e.section_bytes = gdev::section_size;
  return e;
}

TEST(MarkupGraphFormat, TheTypeCodeThenTheDriverThenTheName) {
  // The order of the rules shows in the rows: QUVGDGIF with type 7201 is a PNG in spite of its
  // driver, with type 0 the driver decides, and QUVGDIMG also needs the signature. An unknown
  // driver with type 0 falls back to the device's name, trimmed and in capitals.
  const struct {
    const char* driver;
    const char* signature;
    int32_t type;
    const char* format;
  } cases[] = {
      {"QUVGDGIF", "", 7201, "PNG"},   {"QUVGDIMG", "JFIF", 0, "JPEG"},  {"QUVGDIMG", "PNG", 0, "PNG"},
      {"QUVGDGIF", "", 0, "GIF"},      {"QUVGDMGD", "", 0, "GDMGD"},    {"QUVGDGIF", "", 6001, "EMF"},
      {"OTHER", "", 7100, "JAVA"},     {"OTHER", "", 7200, "ACTIVEX"},  {"OTHER", "", 0, "MYDEV"},
  };
  for (const auto& c : cases) {
    // Declared before the entry, which points into it, and new for each case.
    std::vector<uint8_t> sections;
    const DeviceEntry e = entry(c.driver, c.signature, c.type, &sections);
    EXPECT_EQ(markup_image_format(&e, "mydev "), c.format) << c.driver << " " << c.type;
  }
  // A device without an entry is its own format.
  EXPECT_EQ(markup_image_format(nullptr, " Java2 "), "JAVA2");
}

TEST(MarkupGraphFormat, TheTagsetsListChoosesTheReplayDevice) {
  // JPEG is not in the list, so the first listed format is taken, in capitals and padded with
  // blanks to eight characters.
  EXPECT_EQ(markup_replay_device("JPEG", "JPEG", "gif png"), "GIF     ");
  // A format found anywhere in the list keeps the device as it was given, without padding.
  EXPECT_EQ(markup_replay_device("PNG", "PNG", "GIF PNG"), "PNG");
  // A list of blanks counts as no list.
  EXPECT_EQ(markup_replay_device("JPEG", "JPEG", "   "), "JPEG");
  // A first entry longer than eight characters is cut to eight.
  EXPECT_EQ(markup_replay_device("JPEG", "JPEG", "  LONGFORMATNAME"), "LONGFORM");
}

// Joins a markup document to an adapter double and a small device library. A test opens with
// adapted(), sends its messages, checks the flag stack while the document is still open, and then
// reads the text through end_and_read().
class MarkupGraphs : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    add_test_class(
        {"TEST", "MUPGRA", "BASE.OBJECT", 0, {{sel::get_attrs, adapter_get}, {sel::full_href, adapter_href}}, {}});
    ASSERT_EQ(host_new_inst("test", "mupgra", &adapter_, nullptr), 0);
    const auto devices = dir_ / "devices";
    std::filesystem::create_directories(devices);
    // The library must be assigned before the entries can be written to it by name.
    ASSERT_EQ(host_library_assign("GDEVICE0", devices.string(), false), 0);
    // Only this entry is given sizes; 300 and 200 come back as the image's width and height under
    // the office tagset.
    ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "PNG", "PNG", 1, {0, 300, 200}), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "JPEG", "QUVGDIMG", "JFIF", "JPEG", 0), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "GIF", "QUVGDGIF", "", "GIF", 0), 0);
    g_device = "PNG";
    g_gpath = dir_.string();
    g_attributes = nullptr;
    // The image event's link and map name reach its environment, not a variable.
    markup_set_event_runner([this](Object* doc, const EventRun& run) {
      if (!run.finish && run.extra) {
        // Image and border have maps of their own because their items are checked by event. All
        // other events share one map, where a later value replaces an earlier one.
        auto& kept = run.name == "image" ? image_extras_ : run.name == "graph_border" ? border_extras_ : other_extras_;
        for (const AttributeItem& it : *run.extra) {
          if (it.type == ty::text) kept[it.id] = std::string(it.text_view());
          // Sizes arrive as a pointer to a record and not as text; the value is cut to a whole
          // number and kept as text, 300 as "300". A null pointer leaves no entry.
          if ((it.id == attr::style_width || it.id == attr::height_alias) && it.v.ptr)
            kept[it.id] = std::to_string(static_cast<int32_t>(static_cast<const SizeRecord*>(it.v.ptr)->value));
        }
      }
      return markup_run_statements(doc, run);
    });
    options_ = gzcomget();
    ASSERT_NE(options_, nullptr);
    // The block is shared graphics state that a test may change, so its contents are copied here
    // and put back in TearDown.
    saved_options_ = *options_;
  }
  void TearDown() override {
    markup_set_event_runner({});
    *options_ = saved_options_;
    // A test that stops at a failed ASSERT never reaches end_and_read(), so the document may still
    // point at the adapter about to be deleted.
    if (doc_) markup_doc(doc_)->adapter = nullptr;
    host_delete(adapter_);
    MarkupFileTest::TearDown();
  }
  // Opens a document and gives it the adapter double. The result is null when the open fails, so
  // callers assert on it before they send anything.
  Object* adapted(std::string_view statements = kTraceTagset) {
    Object* doc = open(statements);
    if (doc) markup_doc(doc)->adapter = adapter_;
    return doc;
  }
  // Needs an open document, so it has to be read before end_and_read().
  int32_t depth() const { return markup_doc(doc_)->calls->flags.depth(); }
  std::string end_and_read() {
    // The adapter is taken off before the close, so that the document is closed without it.
    if (doc_) markup_doc(doc_)->adapter = nullptr;
    return close();
  }
  // Asks for the stored graph GLIB.GSEG.PIE, the name that the missing-segment message and the
  // stored graph of the last test also use.
  Status grseg() {
    return call(sel::grseg, {item_text(attr::library, "GLIB"), item_text(attr::grseg_catalog, "GSEG"),
                             item_text(attr::grseg_entry, "PIE")});
  }
  // Counts only matches at the start of the text or just after a line break, so an event's name
  // inside a variable's value is not taken for an event.
  static int32_t lines(const std::string& text, const std::string& start) {
    int32_t n = 0;
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
      if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
  }
  // The line of an event's start (empty when it has none).
  static std::string line_of(const std::string& text, const std::string& start) {
    // On a last line without a line break the length comes out larger than what is left, and
    // substr then takes the rest of the text.
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
      if (at == 0 || text[at - 1] == '\n') return text.substr(at, text.find('\n', at) - at);
    return {};
  }

  Object* adapter_ = nullptr;
  std::map<int32_t, std::string> image_extras_, border_extras_, other_extras_;
  GraphicsControlBlock* options_ = nullptr;
  GraphicsControlBlock saved_options_{};
};

TEST_F(MarkupGraphs, AGraphWithTwoLinkRegionsIsAnImageWithItsMap) {
  html_test::GraphReplayDouble replay;
  // Two regions with two numbers each give the four coordinate elements behind the eight lines
  // counted below: 2 * 2 * 2.
  replay.spots = {{{10, 20}, "href='a.html'", "RECT"}, {{30, 40}, "href='b.html'", "RECT"}};
  ASSERT_NE(adapted(), nullptr);
  ASSERT_EQ(grseg(), 0) << log_;
  EXPECT_EQ(depth(), 0);
  ASSERT_EQ(replay.calls.size(), 1u);
  EXPECT_EQ(replay.calls[0].device, "PNG");
  // The image goes to the directory that the adapter gave as its graph path.
  EXPECT_EQ(replay.calls[0].directory, dir_.string());
  const std::string text = end_and_read();
  EXPECT_EQ(lines(text, "map start:"), 1) << text;
  EXPECT_EQ(lines(text, "map_area start:"), 2) << text;
  EXPECT_EQ(lines(text, "map_coordinate start:"), 8) << text;  // four empty elements, each written twice
  EXPECT_NE(line_of(text, "output_object start:").find("type=PNG"), std::string::npos) << text;
  EXPECT_NE(line_of(text, "output_object start:").find("path=<pie.png>"), std::string::npos) << text;
  const std::string image = line_of(text, "image start:");
  EXPECT_NE(image.find("alt_desc=A graph"), std::string::npos) << image;
  // The image's link and map name go to its environment, as style items.
  EXPECT_EQ(image_extras_[attr::url], "<pie.png>");
  // The map's name is the graph's name padded to eight characters, which explains the five blanks
  // after pie.
  EXPECT_EQ(image_extras_[attr::map_name], "pie     _map");
  // The image stands inside the alignment, the map before it.
  EXPECT_LT(text.find("map start:"), text.find("align_output start:")) << text;
  EXPECT_LT(text.find("align_output start:"), text.find("image start:")) << text;
  EXPECT_LT(text.find("align_output finish:"), text.find("output_object finish:")) << text;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pie.png"));
}

TEST_F(MarkupGraphs, WhatTheOptionsAndTheTagsetChange) {
  struct Case {
    const char* what;
    const char* device;
    const char* formats;
    const char* tagset;
    bool border;
    const char* replayed;
    std::vector<const char*> present, absent;
    // A case that leaves these out expects them empty, meaning that the event was given no such
    // item.
    std::string border_colour, width, height;  // the environment's style items
  };
  // In the listed-format case the two names differ on purpose: the replay is asked for GIF, the
  // first in the list, while the output object still gives its type as JPEG.
  const Case cases[] = {
      {"no link regions", "PNG", "", "t", false, "PNG", {"image start:"}, {"map start:", "graph_border"}},
      {"a listed format", "JPEG", "GIF PNG", "t", false, "GIF     ", {"type=JPEG"}, {"type=GIF"}},
      {"a blank border colour", "PNG", "", "t", true, "PNG", {"graph_border start:"}, {}, "#FFFFFF"},
      {"the office tagset's sizes", "PNG", "", "msoffice2k", false, "PNG", {}, {}, "", "300", "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new double for each case, so that its list of calls starts empty and must hold exactly one
    // replay.
    html_test::GraphReplayDouble replay;
    g_device = c.device;
    options_->options = c.border ? gcb::border : 0;
    ASSERT_NE(adapted(), nullptr);
    // Changes only the name of the open tagset; its statements stay those of the trace.
    if (std::string(c.tagset) != "t") {
      ASSERT_EQ(markup_set_text(doc_, MarkupText::tagset_name, c.tagset), 0);
    }
    if (*c.formats) {
      ASSERT_EQ(call(sel::set_attrs, {item_text(attr::image_types, c.formats)}), 0);
    }
    ASSERT_EQ(grseg(), 0) << log_;
    EXPECT_EQ(depth(), 0);
    ASSERT_EQ(replay.calls.size(), 1u);
    EXPECT_EQ(replay.calls[0].device, c.replayed);
    const std::string text = end_and_read();
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    // Looking up a key the map does not have yields an empty string, so an item that was never
    // sent equals the empty text a case expects.
    EXPECT_EQ(border_extras_[attr::pretext], c.border_colour);
    EXPECT_EQ(image_extras_[attr::style_width], c.width);
    EXPECT_EQ(image_extras_[attr::height_alias], c.height);
    EXPECT_TRUE(image_extras_[attr::map_name].empty());
    // The runner only adds to these maps, so an earlier case's colour or sizes would otherwise be
    // found in the next one.
    image_extras_.clear();
    border_extras_.clear();
  }
}

TEST_F(MarkupGraphs, AMissingSegmentIsReportedAndWritesNoImage) {
  html_test::GraphReplayDouble replay;
  replay.fail = st::entry_not_found;
  ASSERT_NE(adapted(), nullptr);
  EXPECT_TRUE(failed(grseg()));
  // The flags have to be taken off the stack on the failing path too.
  EXPECT_EQ(depth(), 0);
  EXPECT_EQ(logged("The graph GLIB.GSEG.PIE is missing from the markup output"), 1) << log_;
  const std::string text = end_and_read();
  EXPECT_EQ(text.find("image"), std::string::npos) << text;
  // Not even the start of the output object may be written, so the failure must be known before
  // that event is run.
  EXPECT_EQ(text.find("output_object"), std::string::npos) << text;
}

TEST_F(MarkupGraphs, TheMetafileAppletWithoutAppletLocationTakesTheViewersArchive) {
  html_test::GraphReplayDouble replay;
  g_device = "JAVAMETA";
  host_option_set("APPLETLOC", "");
  ASSERT_NE(adapted(), nullptr);
  ASSERT_EQ(grseg(), 0) << log_;
  EXPECT_EQ(depth(), 0);
  const std::string text = end_and_read();
  // The applet's output has two output objects, and each start needs its finish.
  EXPECT_EQ(lines(text, "output_object start:"), 2) << text;
  EXPECT_EQ(lines(text, "output_object finish:"), 2) << text;
  EXPECT_EQ(lines(text, "graph_fxd_attributes finish:"), 1) << text;
  EXPECT_EQ(lines(text, "java_graph finish:"), 1) << text;
  EXPECT_EQ(lines(text, "metacode_parameter finish:"), 1) << text;
  EXPECT_NE(text.find("value=yolmeta.jar"), std::string::npos) << text;
  EXPECT_NE(text.find("value=MetafileViewer"), std::string::npos) << text;
  EXPECT_EQ(text.find("name=CODEBASE"), std::string::npos) << text;
  // The applet takes the place of the image, so no image event is run.
  EXPECT_EQ(text.find("image start:"), std::string::npos) << text;
}

TEST_F(MarkupGraphs, GraphObjectsEndWhereTheyBegan) {
  // The list's WIDTH of 320 is what the Java graph writes as its column width, although
  // begin_create_graph is passed 100. ALIGN has to reach the ActiveX control as a named parameter.
  AttributeListEntry pairs[] = {{"WIDTH", "320"}, {"ALIGN", "left"}};
  AttributeList list{2, 2, pairs};
  const struct {
    const char* type;
    // With -1 no MAXOBS parameter is written; 500 is written as its value.
    int32_t most;
    std::vector<const char*> present, absent;
  } cases[] = {
      {"JAVA", -1, {"java2_graph start:", "java2_graph finish:", "graph_java2_attribute", "colwidth=320"},
       {"MAXOBS", "graph_fxd_attributes"}},
      {"ACTIVEX", 500, {"activex_graph finish:", "graph_fxd_attributes finish:", "MAXOBS", "value=500", "name=ALIGN"},
       {"java2_graph"}},
      {"GIF", -1, {"output_object finish:", "align_output finish:"}, {"graph_attribute", "MAXOBS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    g_device = c.type;
    // Points at a local of this test; SetUp clears it before the next test runs.
    g_attributes = &list;
    ASSERT_NE(adapted(), nullptr);
    ASSERT_EQ(call(sel::begin_create_graph, {item_i32(attr::width, 100), item_i32(attr::height, 50),
                                             item_text(attr::applet_code, "Graph.class"), item_i32(attr::image_border, 1)}),
              0)
        << log_;
    // Between the two calls the graph's events are still open, so the flag stack must not be empty
    // yet; only end_create_graph brings it back to 0.
    EXPECT_GT(depth(), 0);
    // The border is passed to both calls, and the text must hold exactly one start and one finish
    // for it.
    ASSERT_EQ(call(sel::end_create_graph, {item_i32(attr::max_observations, c.most), item_i32(attr::image_border, 1)}),
              0)
        << log_;
    EXPECT_EQ(depth(), 0);
    const std::string text = end_and_read();
    EXPECT_EQ(lines(text, "graph_border start:"), 1) << text;
    EXPECT_EQ(lines(text, "graph_border finish:"), 1) << text;
    for (const char* p : c.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
    for (const char* a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

// A stored graph with two linked bars replayed for real: a PNG file libpng
// reads, and its two link regions as the image's map.
TEST_F(MarkupGraphs, AStoredGraphIsWrittenAsAPngBesideTheDocument) {
  const auto graphs = dir_ / "graphs";
  std::filesystem::create_directories(graphs);
  // Assigned before the segment is written, and under the name that grseg() asks for.
  ASSERT_EQ(host_library_assign("GLIB", graphs.string(), false), 0);
  GraphSegment s;
  s.name = "PIE";
  s.width = 100;
  s.height = 50;
  GraphElement a, b;
  a.kind = b.kind = gseg::drawing;
  // Both shapes lie inside the 100 by 50 graph and do not overlap, so each link has a region of
  // its own.
  a.points = {10, 10, 30, 30};
  b.points = {50, 10, 70, 40};
  a.link = "href=\"a.html\"";
  b.link = "href=\"b.html\"";
  s.elements = {a, b};
  ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
  // No replay double is made in this test, so the segment is really read and drawn, on the PNG
  // device that SetUp chose.
  ASSERT_NE(adapted(), nullptr);
  ASSERT_EQ(grseg(), 0) << log_;
  EXPECT_EQ(depth(), 0);
  const std::string text = end_and_read();
  EXPECT_EQ(lines(text, "map_area start:"), 2) << text;
  const auto image = dir_ / "pie.png";
  ASSERT_TRUE(std::filesystem::exists(image)) << text;
  png_image read{};
  // libpng requires the structure to be zeroed and its version set before the read begins.
  read.version = PNG_IMAGE_VERSION;
  // Returns nonzero on success, having read the header but no pixels; on failure the reason is in
  // the message field.
  ASSERT_NE(png_image_begin_read_from_file(&read, image.c_str()), 0) << read.message;
  EXPECT_GT(read.width, 0u);
  // The read is never finished, so what libpng allocated for it has to be released here.
  png_image_free(&read);
}

}  // namespace
