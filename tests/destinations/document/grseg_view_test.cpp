// The document destination's graphics-segment view: the output's data object
// (which names the segment) is stored in "_data_\_type_" of the output's
// pooled directory, and a segment in the temporary library is copied into the
// destination's graphics catalog, the stored output naming the copy; the data
// object keeps its own names for the other destinations.
#include <algorithm>
#include <filesystem>


#include "destinations/document/adapter/doc_catalog_copy.h"
#include "host/graphics/graph_library.h"
#include "views_fixture.h"

namespace document_test {
namespace {

class GrsegView : public DocumentViews {
 protected:
  void SetUp() override {
    DocumentViews::SetUp();
    const auto graphs = libraries_.root() / "glib";
    std::filesystem::create_directories(graphs);
    ASSERT_EQ(host_library_assign("GLIB", graphs.string(), false), 0);
    GraphSegment segment;
    segment.name = "PLOT";
    segment.width = 100;
    segment.height = 50;
    for (const char* library : {"WORK", "GLIB"}) ASSERT_EQ(host_grseg_write(library, "GSEG", segment), 0);
    ASSERT_EQ(present({item_text(attr::catalog_library, "WORK"), item_text(attr::catalog_member, "KEEP")}), 0) << log_;
  }
  // A data object naming segment PLOT of library.GSEG.
  Object* segment_object(const char* library) {
    Object* o = nullptr;
    AttributeItem made[] = {item_i32(attr::separator, 0), name("GRSEG")};
    EXPECT_EQ(host_new_inst("yol", "dsuper", &o, nullptr, 2, made), 0);
    for (const auto& [key, value] : {std::pair{"libname", library}, {"memname", "GSEG"}, {"entry", "PLOT"}})
      EXPECT_EQ(send(o, sel::scalar_set, scalar(key), item_text(attr::scalar_value, value)), 0);
    EXPECT_EQ(send(o, sel::scalar_set, scalar("BORDER"), item_i32(attr::scalar_value, 0)), 0);
    return o;
  }
  AttributeItem scalar(const char* key) {
    AttributeItem it = name(key);
    it.id = attr::scalar_name;
    return it;
  }
  std::string text_scalar(Object* o, const char* key) {
    AttributeItem items[2] = {scalar(key), item_of(attr::scalar_value, ty::text)};
    EXPECT_EQ(send(o, sel::scalar_get, std::span<AttributeItem>(items)), 0);
    return std::string(items[1].text_view());
  }
};

TEST_F(GrsegView, TheSegmentIsKeptAndATemporaryOneCopiedIntoTheCatalog) {
  struct Case {
    const char* library;
    bool copied;
  };
  const Case cases[] = {{"GLIB", false}, {"WORK", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    Object* data = segment_object(c.library);
    OutputInterface out{};
    const std::string procedure = std::string("Plot") + c.library;
    OutputPathNode* top = level(nullptr, procedure.c_str());
    ASSERT_EQ(add(out, "GRSEG_VIEW", output_level(top, "Plot"), data), 0) << log_;
    EXPECT_EQ(send(out.output, sel::deleting, item_i32(0, -1), item_ptr(attr::output_interface, &out)), 0) << log_;
    EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, out.path_node)), 0) << log_;
    EXPECT_EQ(send(adapter_, sel::dirf, item_ptr(0, top)), 0) << log_;
    EXPECT_EQ(text_scalar(data, "libname"), c.library) << "the data object keeps its own names";
    EXPECT_EQ(text_scalar(data, "memname"), "GSEG");
    GraphSegment copy;
    EXPECT_EQ(!failed(host_grseg_read("WORK", "KEEP", "PLOT", &copy)), c.copied);
    IsHandle s = open_store("WORK.VIEWS");
    const std::string entry = procedure + "#1\\Plot#1";
    EXPECT_EQ(header_of(s, entry).app_data, 0x100001);
    const std::vector<std::string> data_items = listing(s, pooled(s, entry) + "\\_data_");
    EXPECT_NE(std::find(data_items.begin(), data_items.end(), "_type_#1"), data_items.end()) << data_items.size();
    xysclos(s, 0);
    host_delete(data);
  }
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

// A replay draws a stored segment from its catalog: the check the replay
// makes of a graphics-segment output finds the entry its data object names,
// and fails for one that is not there.
TEST_F(GrsegView, TheSegmentAReplayDrawsMustStillBeInItsCatalog) {
  Object* kept = segment_object("GLIB");
  Object* gone = segment_object("GLIB");
  ASSERT_EQ(send(gone, sel::scalar_set, scalar("entry"), item_text(attr::scalar_value, "GONE")), 0);
  Object* elsewhere = segment_object("NOLIB");
  EXPECT_EQ(verify_segment(kept, strings_), 0);
  EXPECT_TRUE(failed(verify_segment(gone, strings_)));
  EXPECT_TRUE(failed(verify_segment(elsewhere, strings_)));
  for (Object* o : {kept, gone, elsewhere}) host_delete(o);
}

}  // namespace
}  // namespace document_test
