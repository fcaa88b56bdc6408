// Graphs in an RTF file: a stored graph is replayed into a picture of the
// body, in the style's alignment, with the scale words of a section of text
// columns; a graph that is not there is left out and the caller hears of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "destinations/generic/include/adapter/genoda.h"
#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "rtf_fixture.h"
#include "support/temp_libraries.h"

namespace {
using rtf_test::count_of;
using rtf_test::read_file;
using rtf_test::RtfTest;

// Each test gets a temporary library with one stored graph, GLIB.GSEG.PIE, and a PNG device to
// replay it on.
class RtfGraphTest : public RtfTest {
 protected:
  void SetUp() override {
    RtfTest::SetUp();
    // Installs left over from an earlier test are cleared before this one sets up its own device.
    host_graph_clear_installs();
    libraries_.emplace("rtfgrseg");
    const auto dir = libraries_->root() / "g";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(host_library_assign("GLIB", dir.string(), false), 0);
    std::filesystem::create_directories(libraries_->root() / "devices");
    ASSERT_EQ(host_library_assign("GDEVICE0", (libraries_->root() / "devices").string(), false), 0);
    ASSERT_EQ(host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "PNG", "PNG", 0), 0);
    // A segment with nothing but its name set is enough, since the tests look only at whether and
    // how a picture is written.
    GraphSegment s;
    s.name = "PIE";
    ASSERT_EQ(host_grseg_write("GLIB", "GSEG", s), 0);
  }
  // The libraries are released last, so that their folders outlast the teardown of the base
  // fixture.
  void TearDown() override {
    host_graph_clear_installs();
    RtfTest::TearDown();
    libraries_.reset();
  }
  Object* document() {
    EXPECT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("graph.rtf"))}), 0) << log_;
    // The adapter's data lies directly behind its object header, and the document is read from
    // there. It stays with the adapter, so the tests never delete it themselves.
    return reinterpret_cast<GenOdaData*>(reinterpret_cast<char*>(adapter_) + sizeof(Object))->document;
  }
  // Deleting the adapter is what completes the file, so the file can be read only afterwards. The
  // pointer is cleared so that the adapter is not deleted a second time.
  std::string finish() {
    EXPECT_EQ(host_delete(adapter_), 0);
    adapter_ = nullptr;
    return read_file(dir_ / "graph.rtf");
  }
  std::optional<testing_support::TempLibraries> libraries_;
};

TEST_F(RtfGraphTest, AStoredGraphBecomesAPicture) {
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(send(doc, sel::grseg,
                 {item_text(attr::library, "GLIB"), item_text(attr::grseg_catalog, "GSEG"),
                  item_text(attr::grseg_entry, "PIE")}),
            0)
      << log_;
  const std::string file = finish();
  const size_t head = file.find("{{\\*\\shppict{\\pict\\pngblip");
  ASSERT_NE(head, std::string::npos) << file;
  // The PNG signature in hexadecimal, then the groups closed.
  EXPECT_NE(file.find("89504e470d0a1a0a", head), std::string::npos) << file;
  // Three braces close the three groups opened at the head: the outer one, \shppict and \pict.
  EXPECT_NE(file.find("}}}", head), std::string::npos) << file;
  // The picture stands in one centred paragraph, \qc being the style's alignment.
  EXPECT_EQ(count_of(file, "\\pard\\plain\\qc"), 1) << file;
}

TEST_F(RtfGraphTest, AGraphThatIsNotThereIsLeftOut) {
  Object* doc = document();
  ASSERT_NE(doc, nullptr);
  // The failure must reach the caller, while the file shows no trace of a picture, not even an
  // opened group.
  EXPECT_TRUE(failed(send(doc, sel::grseg,
                          {item_text(attr::library, "GLIB"), item_text(attr::grseg_catalog, "GSEG"),
                           item_text(attr::grseg_entry, "NONE")})));
  EXPECT_EQ(send(doc, sel::put_string, {item_text(0, "after")}), 0) << "the document goes on\n" << log_;
  const std::string file = finish();
  EXPECT_EQ(file.find("\\pict"), std::string::npos) << file;
  EXPECT_NE(file.find("after"), std::string::npos) << file;
}
}  // namespace
