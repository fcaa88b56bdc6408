// The graph view's plain routines: format texts, missing codes, the render
// kind a destination gets, temporary files and image names.
#include <gtest/gtest.h>

#include <filesystem>

#include "destinations/statgraph/views/stgview.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/stores/filerefs.h"

namespace {

// A width or decimals of -1 stands for "not given". With 12 and -1 the text is "name12.", with 12
// and 2 it is "name12.2". The point is added only where the name has none, so "a.b" stays as it is
// while "name" becomes "name.", and the blank inside "$ CHR" is dropped.
TEST(GraphViewRoutines, FormatTexts) {
  struct Case {
    const char* name;
    int32_t width, decimals;
    const char* text;
  };
  const Case cases[] = {
      {"name", 12, -1, "name12."}, {"name", 12, 2, "name12.2"}, {"a.b", -1, -1, "a.b"}, {"name", -1, -1, "name."},
      {"DATE", 9, -1, "DATE9."},   {"$ CHR", 8, -1, "$CHR8."},
  };
  for (const Case& c : cases) EXPECT_EQ(stgview_format_text(c.name, c.width, c.decimals), c.text) << c.name;
}

// An ordinary number answers 0, so a caller can use the result as a test for missing as well as
// for the character of the missing value.
TEST(GraphViewRoutines, MissingCodes) {
  EXPECT_EQ(stgview_missing_code(1.5), 0);
  EXPECT_EQ(stgview_missing_code(host_missing_value('.')), '.');
  EXPECT_EQ(stgview_missing_code(host_missing_value('_')), '_');
  EXPECT_EQ(stgview_missing_code(host_missing_value('A')), 'A');
  EXPECT_EQ(stgview_missing_code(host_missing_value('Z')), 'Z');
}

// The routines report a refused or absent kind through the log and still answer 0, so these tests
// need the log text to tell the outcomes apart.
class RenderParms : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  // The capture holds the address of log_, so it is taken off before the fixture and its string
  // go.
  void TearDown() override { host_log_capture(nullptr); }
  std::string log_;
};

// A request may be shortened as long as one kind alone begins with it: "JAV" gives the applet, but
// "JAVAX" runs past the name and is refused. A refused request falls back to a static image of the
// first type in the option, so "JPEG" against "png,gif" keeps "PNG".
TEST_F(RenderParms, TheRequestedKindAgainstTheDestinationsKinds) {
  struct Case {
    const char* requested;
    const char* option;
    int32_t kind;
    const char* kept;
    bool refused;  // message 605
  };
  const Case cases[] = {
      {"", "png,gif", stgrender::static_image, "PNG", false},
      {"STATIC", "png,gif", stgrender::static_image, "PNG", false},
      {"STATICMAP", "gif", stgrender::static_image, "GIF", false},
      {"JAVA", "png", stgrender::applet, "PNG", false},
      {"JAV", "png", stgrender::applet, "PNG", false},
      {"JAVAX", "png", stgrender::static_image, "PNG", true},
      {"GIF", "png,gif", stgrender::static_image, "GIF", false},
      {"JPEG", "png,gif", stgrender::static_image, "PNG", true},
      // "S" and "STAT" begin both STATIC and STATICMAP: refused, the default kind.
      {"S", "png", stgrender::static_image, "PNG", true},
      {"STAT", "png", stgrender::static_image, "PNG", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    // Without this, the message of a refused row would still be found in the rows after it.
    log_.clear();
    int32_t kind = 0;
    std::string kept;
    // Refusal is no failure: the status is 0 for every row, and only the log shows it.
    ASSERT_EQ(stgview_render_parms(c.requested, c.option, &kind, &kept), 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(log_.find("not one the destination accepts") != std::string::npos, c.refused) << log_;
  }
}

TEST_F(RenderParms, AnOptionTextOf256PassesAnd257Fails) {
  int32_t kind = 0;
  std::string kept;
  // "PNG," is 4 characters and 252 more make 256, the longest text accepted; the "X" added below
  // makes 257.
  const std::string longest = "PNG," + std::string(252, 'X');
  EXPECT_EQ(stgview_render_parms("", longest, &kind, &kept), 0);
  EXPECT_EQ(kept, "PNG");
  EXPECT_EQ(stgview_render_parms("", longest + "X", &kind, &kept), st::make(0x80122252u));
  // The earlier call left "PNG" here, so the empty text shows that a failing call clears the
  // result.
  EXPECT_EQ(kept, "");
}

TEST_F(RenderParms, NoKindsMeansNothingIsDrawn) {
  int32_t kind = 0;
  // Starts with a value so that the check below proves the routine empties it.
  std::string kept = "old";
  EXPECT_EQ(stgview_render_parms("", "", &kind, &kept), 0);
  EXPECT_EQ(kept, "");
  EXPECT_NE(log_.find("names no image type"), std::string::npos) << log_;
}

TEST(GraphViewRoutines, TemporaryNamesAreUniqueFilesWithThePrefixAsExtension) {
  std::string first, second, ref1, ref2;
  ASSERT_EQ(stgview_temp_name("XML", &first, &ref1), 0);
  ASSERT_EQ(stgview_temp_name("XML", &second, &ref2), 0);
  EXPECT_NE(first, second);
  EXPECT_NE(ref1, ref2);
  // A file reference name has eight characters, the same size as the array given to xxrasgn
  // further down.
  EXPECT_EQ(ref1.size(), 8u);
  EXPECT_EQ(std::filesystem::path(first).extension(), ".xml");
  // The files are already made when the names come back, so whoever asks for a name also has a
  // file to remove.
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

TEST(GraphViewRoutines, FullImageNamesKeepTheNumberAndLowerTheType) {
  std::string path;
  ASSERT_EQ(stgview_full_image_name("/out", "Scatter3", "PNG", &path), 0);
  EXPECT_EQ(path, "/out/Scatter3.png");
  // A folder that ends in a slash gets no second one.
  ASSERT_EQ(stgview_full_image_name("/out/", "graph", "JPEG", &path), 0);
  EXPECT_EQ(path, "/out/graph.jpeg");
  // The first image of a session is numbered 0, and keeps it.
  ASSERT_EQ(stgview_full_image_name("/out", "Scatter0", "png", &path), 0);
  EXPECT_EQ(path, "/out/Scatter0.png");
}

}  // namespace

// Where a destination's location puts its images: a path as given, a file
// reference as its assigned path, a catalog or an unassigned reference the
// current folder with a note.
TEST_F(RenderParms, ImageLocationsByTheKindOfTheLocation) {
  // Eight characters padded with a blank and no terminating zero.
  char ref[8] = {'G', 'R', 'A', 'F', 'O', 'U', 'T', ' '};
  ASSERT_EQ(xxrasgn(ref, "/srv/graphs"), 0);
  struct Case {
    const char* location;
    int32_t kind;
    const char* folder;
    bool noted;
  };
  // Trailing blanks are cut from a path, and kind 0 is treated as a path. A location of blanks
  // only gives an empty folder without a note, unlike "NOSUCH", which gives the same folder with
  // one.
  const Case cases[] = {
      {"/out/pics ", attr::file_path, "/out/pics", false}, {"/out", 0, "/out", false},
      {"   ", attr::file_fileref, "", false},              {"GRAFOUT", attr::file_fileref, "/srv/graphs", false},
      {"NOSUCH", attr::file_fileref, "", true},             {"work.pics", attr::file_catalog, "", true},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_EQ(stgview_image_location(c.location, c.kind), c.folder) << c.location;
    EXPECT_EQ(!log_.empty(), c.noted) << c.location << ": " << log_;
  }
  // Takes the assignment back, so that GRAFOUT does not stay assigned for tests that run later in
  // the same process.
  xxrdasg(ref);
}
