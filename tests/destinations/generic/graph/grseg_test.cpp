// Replaying stored graph segments into a generic document (`grseg`): which
// editing modules a replay needs, how the device is chosen, the image it
// writes and the hot spots it reports, the printer's named pointers, and the
// failures it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/generic/gendoc/gendoc_fixture.h"
#include "destinations/generic/graph/graph.h"
#include "host/graphics/draw_device.h"
#include "host/stores/libraries.h"
#include "host/graphics/printer_device.h"
#include "host/core/tasks.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::TempLibraries;

// Replays one stored segment, GLIB.GSEG.BARS, into a generic document and checks what comes out.
// The fixture builds temporary libraries holding the segment and several device entries, then
// creates the document; replay() sends it the grseg request with output buffers for the image's
// name and extension. Results are seen through those buffers, the image directory, the log, the
// printer device's operations and the host's record of installed modules. That record builds up
// across replays, so tests clear it before checking a fresh one.
constexpr Status kReplayFailed = st::make(0x80000000u);

// The hot spot callback is a plain function that receives just the spot, so it finds its vector
// through this pointer. A test must set it before a replay that passes take_spot.
std::vector<std::string>* g_links = nullptr;
Status take_spot(GraphHotSpot* spot) {
  // The length is passed explicitly, so the text is not assumed to end in a null.
  g_links->emplace_back(spot->text, static_cast<size_t>(spot->text_length));
  return 0;
}

class GrsegTest : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    host_graph_clear_installs();
    graphs_ = libraries_.root() / "graphs";
    images_ = libraries_.root() / "images";
    images_text_ = images_.string();
    // The directories have to exist before the libraries are assigned to them and the entries
    // written.
    for (const auto& d : {graphs_, images_, libraries_.root() / "devices"}) std::filesystem::create_directories(d);
    ASSERT_EQ(host_library_assign("GLIB", graphs_.string(), false), 0);
    ASSERT_EQ(host_library_assign("GDEVICE0", (libraries_.root() / "devices").string(), false), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "GIF", "QUVGDGIF", "", "GIF", 0), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "PNG", "PNG", 0), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "JPEG", "QUVGDIMG", "JFIF", "JPEG", 0), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "META", "QUVGDMGD", "", "a metafile driver", 0), 0);
    GraphSegment s;
    s.name = "BARS";
    s.width = 100;
    s.height = 50;
    GraphElement frame, bar;
    frame.kind = gseg::frame;
    frame.points = {10, 10, 90, 40};
    bar.kind = gseg::drawing;
    bar.points = {20, 10, 30, 30};
    // The bar is the one element with a link, so an image replay should report exactly one hot
    // spot.
    bar.link = "href=\"detail.html\"";
    s.elements = {frame, bar};
    ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    host_graph_clear_installs();
    // The document may be null here, because TearDown also runs when an assertion in SetUp has
    // stopped it early.
    if (doc_) host_delete(doc_);
    GendocTest::TearDown();
  }

  // A replay of GLIB.GSEG.BARS with the device and the items given.
  Status replay(std::string_view device, std::vector<AttributeItem> more = {}) {
    // The items hold pointers to name_ and ext_, which the replay fills in. Extra items go after
    // these, and the first item with a given id is the one read, so a caller can add an attribute
    // through more but cannot override one listed here.
    std::vector<AttributeItem> items = {item_text(attr::library, "GLIB"), item_text(attr::grseg_entry, "BARS"),
                                        item_text(attr::device, device),
                                        item_text(attr::gpath_path, images_text_),
                                        item_ptr(attr::image_name, name_), item_ptr(attr::image_extension, ext_)};
    items.insert(items.end(), more.begin(), more.end());
    return send(doc_, sel::grseg, items);
  }
  bool installed(std::string_view module) const {
    for (const std::string& m : host_graph_installs())
      if (m == module) return true;
    return false;
  }

  TempLibraries libraries_{"grseg", TempLibraries::Help::present};
  std::filesystem::path graphs_, images_;
  std::string images_text_;  // the items point at it
  Object* doc_ = nullptr;
  char name_[1024] = {};
  char ext_[8] = {};
};

TEST_F(GrsegTest, AnIdentityReplayLoadsNoEditingModuleAndAScaleLoadsBoth) {
  // A scale of 1 and a shift of 0 are sent explicitly, to show that the values decide whether
  // editing is needed and not the mere presence of the attributes.
  ASSERT_EQ(replay("GIF", {item_double(attr::grseg_scale_x, 1), item_double(attr::grseg_shift_y, 0)}), 0) << log_;
  EXPECT_FALSE(installed("QUVXGTR"));
  EXPECT_FALSE(installed("QUVXGED"));
  // This has to be checked after the first replay: the sub-libraries stay loaded for the session,
  // so a later replay need not install them again.
  EXPECT_TRUE(installed("QUVXGSUB"));
  struct Case {
    const char* what;
    AttributeItem item;
  };
  const Case cases[] = {
      {"a scale of 2", item_double(attr::grseg_scale_y, 2)},
      {"a shift", item_double(attr::grseg_shift_x, 5)},
      {"titles removed", item_i32(attr::grseg_no_titles, 1)},
  };
  for (const Case& c : cases) {
    // Without this the modules installed by the previous case would satisfy the checks below.
    host_graph_clear_installs();
    ASSERT_EQ(replay("GIF", {c.item}), 0) << c.what << log_;
    EXPECT_TRUE(installed("QUVXGTR")) << c.what;
    EXPECT_TRUE(installed("QUVXGED")) << c.what;
  }
  host_graph_clear_installs();
  host_graph_fail_install("QUVXGED");
  EXPECT_EQ(replay("GIF", {item_double(attr::grseg_scale_x, 2)}), kReplayFailed);
  EXPECT_NE(log_.find("Cannot load QUVXGED"), std::string::npos) << log_;
}

TEST_F(GrsegTest, TheDeviceEntryChoosesTheImage) {
  struct Case {
    const char* device;
    const char* package;
    Status status;
    const char* extension;
    bool written;
  };
  // The lower-case jpeg must find the JPEG entry. An unknown device falls back to GIF when the
  // package is MARKUP but fails under TDOC. Of the successful cases, PNG alone leaves a file in
  // the image directory, while the others still report a name and an extension.
  const Case cases[] = {
      {"PNG", "TDOC", 0, "png", true},
      {"jpeg", "TDOC", 0, "jpg", false},
      {"GIF", "TDOC", 0, "gif", false},
      {"META", "TDOC", 0, "gif", false},  // a driver of another kind falls back to GIF
      {"NOSUCH", "MARKUP", 0, "gif", false},
      {"NOSUCH", "TDOC", kReplayFailed, "", false},
  };
  for (const Case& c : cases) {
    gendoc_data(doc_)->package.set(c.package);
    // Cleared so that the failing case can show an empty extension instead of the one left by the
    // case before.
    std::memset(ext_, 0, sizeof ext_);
    std::memset(name_, 0, sizeof name_);
    log_.clear();
    EXPECT_EQ(replay(c.device), c.status) << c.device << " " << c.package << log_;
    EXPECT_STREQ(ext_, c.extension) << c.device;
    if (c.status == 0) {
      // Just the first four characters are compared, since later replays in the same document get
      // a number after the name, as in bars1.
      EXPECT_EQ(std::string(name_).substr(0, 4), "bars") << c.device;
      EXPECT_EQ(std::filesystem::exists(images_ / (std::string(name_) + "." + ext_)), c.written) << c.device;
    } else {
      EXPECT_NE(log_.find("The graphics device NOSUCH was not found."), std::string::npos) << log_;
    }
  }
  EXPECT_EQ(gendoc_data(doc_)->failed, 0);  // a device failure does not end the document
}

TEST_F(GrsegTest, AnImageReplayReportsHotSpotsAndNamesEachImageAnew) {
  std::vector<std::string> links;
  g_links = &links;
  GraphWebOutput web{take_spot, nullptr, nullptr};
  ASSERT_EQ(replay("PNG", {item_ptr(attr::web_output, &web)}), 0) << log_;
  EXPECT_STREQ(name_, "bars");
  // Checked before the second replay, which reports to the same vector and would add to it.
  EXPECT_EQ(links, (std::vector<std::string>{"href=\"detail.html\""}));
  ASSERT_EQ(replay("PNG", {item_ptr(attr::web_output, &web)}), 0) << log_;
  EXPECT_STREQ(name_, "bars1");
  EXPECT_TRUE(std::filesystem::exists(images_ / "bars1.png"));
  g_links = nullptr;
}

TEST_F(GrsegTest, APrinterReplayDrawsOnItsDeviceAndPutsTheEaselBack) {
  PrinterDevice* device = nullptr;
  ASSERT_EQ(yuggpre(0, &device), 0);
  TaskContext* task = host_current_context();
  // The easel is given a recognisable value beforehand, so the check after the replay can tell a
  // restored pointer from one that was cleared or left on the replay's own. The 9 is the length of
  // the name.
  ASSERT_EQ(xytnsl(task, 1, "YOL_EASEL", 9, 111), 0);
  ASSERT_EQ(replay("QUVPRTC", {item_i64(attr::printer_context, static_cast<int64_t>(reinterpret_cast<intptr_t>(device)))}),
            0)
      << log_;
  const std::vector<DrawOp> ops = host_draw_ops(device);
  // One operation for the frame and one for the bar, in the segment's order; the bar's left edge
  // arrives at its stored x of 20, unscaled.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].a[0], 20);
  int64_t easel = 0, info = 0;
  EXPECT_EQ(xytngl(task, 1, "YOL_EASEL", 9, &easel), 0);
  EXPECT_EQ(easel, 111);
  EXPECT_NE(xytngl(task, 1, "YOL_DEVICE_INFO", 15, &info), 0);  // absent before, absent after
  EXPECT_TRUE(installed("QUVXGTR"));  // a printer replay always may edit
  // Closed last, because the drawing operations are read from this device.
  yuggcls(device);
}

TEST_F(GrsegTest, FailuresAreReportedWithTheirMessages) {
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    const char* module_failing;
    Status status;
    const char* message;
  };
  // First: once loaded, the sub-libraries stay for the session.
  const Case cases[] = {
      {"sub-libraries that cannot load", {}, "QUVXGSUB", kReplayFailed,
       "The graphics sub-libraries cannot be loaded."},
      {"an entry that is not there", {item_text(attr::grseg_entry, "NONE")}, nullptr, kReplayFailed,
       "The graph entry GLIB.GSEG.NONE cannot be opened."},
      {"a four-level name", {item_text(attr::grseg_name, "a.b.c.d")}, nullptr, kReplayFailed,
       "The graph name a.b.c.d is not"},
      {"an unknown library", {item_text(attr::grseg_name, "NOLIB.GSEG.BARS")}, nullptr, st::make(0x80008020u),
       "ERROR"},
  };
  for (const Case& c : cases) {
    host_graph_clear_installs();
    if (c.module_failing) host_graph_fail_install(c.module_failing);
    log_.clear();
    std::vector<AttributeItem> items = {item_text(attr::device, "GIF")};
    // The defaults added below name an entry that exists, so the two grseg_name cases can fail
    // only if the full name takes precedence over the separate library and entry.
    items.insert(items.end(), c.items.begin(), c.items.end());
    items.push_back(item_text(attr::library, "GLIB"));
    items.push_back(item_text(attr::grseg_entry, "BARS"));
    // The first item with an id is the one read: the case's own come before the defaults.
    EXPECT_EQ(send(doc_, sel::grseg, items), c.status) << c.what << log_;
    EXPECT_NE(log_.find(c.message), std::string::npos) << c.what << ": " << log_;
  }
}

TEST_F(GrsegTest, ANameOfOneTwoOrThreeLevelsFindsTheEntry) {
  // A second library name on the same directory, so both three-level names reach the one stored
  // segment and the library part is really looked up.
  ASSERT_EQ(host_library_assign("OTHER", graphs_.string(), false), 0);
  for (const char* name : {"GLIB.GSEG.BARS", "OTHER.GSEG.BARS"}) {
    log_.clear();
    EXPECT_EQ(send(doc_, sel::grseg, {item_text(attr::grseg_name, name), item_text(attr::device, "GIF")}), 0)
        << name << log_;
  }
  // With two levels the name supplies the catalog and entry, and the library comes from its own
  // attribute.
  EXPECT_EQ(send(doc_, sel::grseg,
                 {item_text(attr::library, "GLIB"), item_text(attr::grseg_name, "GSEG.BARS"),
                  item_text(attr::device, "GIF")}),
            0)
      << log_;
}

TEST_F(GrsegTest, AFailedDocumentReplaysNothing) {
  gendoc_data(doc_)->failed = 1;
  EXPECT_EQ(replay("GIF"), st::reported);
  // SetUp cleared the record, so an empty one shows that the replay stopped before installing
  // anything, sub-libraries included.
  EXPECT_TRUE(host_graph_installs().empty());
}

}  // namespace
