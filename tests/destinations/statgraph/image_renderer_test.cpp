// The graph image renderer YOL.STATGRAPHIMAGE and the bridge utilities: the
// engine's argument vector, the render kinds, the image the view names (and
// no other file), and a failure answered, never hidden.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <span>

#include "destinations/statgraph/include/graph_bridge.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/stgimg.h"
#include "host/graphics/image_module.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/core/ids_graphs.h"
#include "host/core/log.h"
#include "support/yol_session.h"
#include "tests/graphengine/engine_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"

namespace {
namespace fs = std::filesystem;

// Runs the image renderer from a stored graph description to a finished image, and calls the small
// bridge routines beside it directly. The Renderer tests create an object of a given kind, send it
// the render message with the view, data, type and base path, and then look at the image, the
// captured log and the number of temporary files. The GraphBridge tests need no session and no
// object. Renders draw at the pixel size given when the object was made.
const std::string kGolden = std::string(YOL_SOURCE_DIR) + "/tests/destinations/statgraph/golden/";

// Keeps a session with both modules registered, the control block and the captured log. The tests
// share the golden input through data_ and view_, and write their images into dir_ or a folder of
// their own.
class Renderer : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvstgr", quvstgr);
    testing_support::add_double("STATEMENT");
    // The main module exports its services when its root class is first built.
    ClassRecord* root = nullptr;
    ASSERT_EQ(host_find_class("yol", "yol", &root), 0);
    // Has to follow the class lookup above, since that is what gets the services exported. The
    // block is kept because the timing test sets an option in it.
    block_ = yolv::yoltini(host_current_context());
    ASSERT_NE(block_, nullptr);
    // Capturing starts last, so messages from the setup do not reach the text the tests search.
    host_log_capture(&log_);
  }
  void TearDown() override {
    // The host holds a pointer to log_, so it must let go of it before the fixture is destroyed.
    host_log_capture(nullptr);
    YolSession::TearDown();
  }

  // The size is fixed at 320 by 200, which the picture, SVG and PostScript checks rely on. The
  // status is handed out separately because a non-zero one can still come with an object. The
  // caller deletes what is returned.
  Object* renderer(int32_t kind, Status* status = nullptr) {
    Object* o = nullptr;
    const AttributeItem with[] = {item_i32(attr::image_render_kind, kind), item_i32(attr::image_pixel_width, 320),
                                  item_i32(attr::image_pixel_height, 200)};
    const Status s = host_new_inst("yol", "StatGraphImage", &o, nullptr, 3, with);
    if (status) *status = s;
    return o;
  }

  // Renders the golden two-file description into `base` + "." + type.
  Status render(Object* o, const std::string& type, const std::string& base, std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::graph_name, view_), item_text(attr::graph_data_file, data_),
                                        item_text(attr::image_type_text, type), item_text(attr::image_base_path, base)};
    // Extra items such as the map path or the test switch go after the four that each render
    // needs.
    items.insert(items.end(), more.begin(), more.end());
    return send_items(o, sel::render, items);
  }

  static Status send_items(Object* o, int32_t selector, std::vector<AttributeItem>& items) {
    return send(o, selector, std::span<AttributeItem>(items));
  }

  // The renderer's temporary files in the run's temporary folder.
  static size_t temp_files() {
    // Without a WORK path the count is taken in /tmp. Tests compare the count before and after a
    // render, so files already there do no harm.
    std::string folder = host_library_path("WORK");
    if (folder.empty()) folder = "/tmp";
    size_t n = 0;
    // Searching backwards from position 0 can match at the start of the name alone, so this is a
    // test for the prefix.
    for (const auto& e : fs::directory_iterator(folder))
      for (const char* prefix : {"stgp", "stgj", "stgs"})
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  SessionControlBlock* block_ = nullptr;
  std::string log_;
  engine_test::EngineRun dir_;  // a scratch folder
  // These are the same golden files the graph view tests compare their two-file output with, so
  // the renderer is fed what the view writes.
  std::string data_ = kGolden + "two_files_data.xml", view_ = kGolden + "two_files_view.xml";
};

// The request lists the view first, but the engine takes the data file first, then the view and
// the image. Width, height and observation count follow, right-aligned in seven characters: 640
// becomes four spaces and three digits.
TEST(GraphBridge, ArgumentVectorAsTheEngineTakesIt) {
  RenderRequest r{"v.xml", "d.xml", "png", "/x/img", ""};
  EXPECT_EQ(stgimg_arguments(r, 640, 480, "/t/a.png", false),
            (std::vector<std::string>{"d.xml", "v.xml", "/t/a.png", "    640", "    480", "      0"}));
  r.map = "/x/img.map";
  r.dpi = 72;
  r.utf8 = 1;
  r.nobs = 12345;
  // Options follow the six fixed arguments, each present only when asked for, and the dpi value is
  // not padded as the sizes are. The last parameter of the call switches timing on.
  EXPECT_EQ(stgimg_arguments(r, 1, 32767, "i", true),
            (std::vector<std::string>{"d.xml", "v.xml", "i", "      1", "  32767", "  12345", "-mapfile", "/x/img.map",
                                      "-timing", "-dpi", "72", "-utf8"}));
  // With dpi alone set, the option takes index 6 and its value index 7, the last. Timing pushes it
  // back and takes index 6 itself.
  r = RenderRequest{"v", "d", "png", "p", ""};
  r.dpi = 1200;
  EXPECT_EQ(stgimg_arguments(r, 640, 480, "i", false).back(), "1200");
  EXPECT_EQ(stgimg_arguments(r, 640, 480, "i", true).at(6), "-timing") << "-timing stands before -dpi";
}

TEST(GraphBridge, WzcichrWritesEveryDigit) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // INT32_MIN is the hard case, because its positive counterpart does not fit in 32 bits. Its text
  // is also the longest here, 11 characters, well inside the 16-byte buffer.
  for (const Case& c : {Case{-45, "-45"}, Case{0, "0"}, Case{7, "7"}, Case{1200, "1200"}, Case{INT32_MIN, "-2147483648"},
                        Case{INT32_MAX, "2147483647"}}) {
    char out[16];
    // The filler makes an extra write visible: for -45 the routine returns 3, and out[3] must
    // still be the filler.
    std::memset(out, '#', sizeof out);
    const int32_t n = wzcichr(c.value, out);
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.text);
    EXPECT_EQ(out[n], '#') << "no terminator";
  }
}

TEST(GraphBridge, ToLogKeepsTheControlCharacterRuleAndWritesData) {
  std::string log;
  host_log_capture(&log);
  // The first character steers the line: a leading tab comes out as spaces, and a leading carriage
  // return suppresses the line altogether.
  toLog("\tindented");
  toLog("\rdropped");
  // The text must be written as data. If it were used as a format, the percent sequences would
  // read arguments that were not passed.
  toLog("value %d %s %n");
  host_log_capture(nullptr);
  EXPECT_NE(log.find("     indented"), std::string::npos) << log;
  EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
  EXPECT_NE(log.find("value %d %s %n"), std::string::npos) << log;
}

TEST(GraphBridge, TheFloatingPointEnvironmentIsNeverChanged) {
  std::fenv_t before;
  std::fegetenv(&before);
  bkzfloat();
  std::fenv_t after;
  std::fegetenv(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Volatile keeps the division from being worked out at compile time, so it really runs in the
  // environment left by the call.
  volatile double zero = 0;
  EXPECT_TRUE(std::isnan(zero / zero)) << "an invalid operation gives NaN, no trap";
}

TEST(GraphBridge, GgtdNamesDiffer) {
  // The name fills all 8 characters with no room for a terminator, so the strings below are built
  // with an explicit length.
  char a[8], b[8];
  ggtd(a);
  ggtd(b);
  EXPECT_EQ(a[0], 'G');
  EXPECT_NE(std::string(a, 8), std::string(b, 8));
  for (char c : std::string(a, 8)) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)));
}

TEST(GraphBridge, StringAndMemoryRoutines) {
  const char32_t wide[] = U"abc";
  EXPECT_EQ(skStrTLen(wide), 3u);
  EXPECT_EQ(skStrTLen(nullptr), 0u);
  EXPECT_EQ(skStrLen("abcd"), 4u);
  char copy[8] = "zzzzzzz";
  // The source comes first and the target second, and the result points at the terminator written.
  // A null source returns null and still leaves the target an empty string.
  EXPECT_EQ(*skStrCpy("hi", copy), '\0');
  EXPECT_STREQ(copy, "hi");
  EXPECT_EQ(skStrCpy(nullptr, copy), nullptr);
  EXPECT_STREQ(copy, "");
  char up[] = "aZ9q";
  skStrUp(up, 4);
  EXPECT_STREQ(up, "AZ9Q");
  const uint8_t same[3] = {7, 7, 7}, bytes[3] = {1, 0x80, 2};
  // The answer is 1 when all bytes equal the given value, which also holds for zero bytes. With 1
  // against 1, 0x80, 2 the second byte differs, so the answer is 0.
  EXPECT_EQ(skMemNot(7, same, 3), 1);
  EXPECT_EQ(skMemNot(7, bytes, 0), 1);
  EXPECT_EQ(skMemNot(1, bytes, 3), 0);
  // The first byte decides, 1 against 7, and swapping the operands swaps the sign.
  EXPECT_EQ(skMemCmp(bytes, same, 3), -1);
  EXPECT_EQ(skMemCmp(same, bytes, 3), 1);
  const int32_t wa[2] = {1, -1}, wb[2] = {1, 1};
  // The first words are equal, so the second decides: -1 is below 1 when signed, while as an
  // unsigned number it would be the larger and give 1.
  EXPECT_EQ(skWMemCmp(wa, wb, 2), -1) << "compared signed";
  // Scans answer an index counted from 0, or -1 when nothing is found, which includes an empty
  // range.
  EXPECT_EQ(skMemScan(bytes, 3, 2), 2);
  EXPECT_EQ(skMemScan(bytes, 0, 1), -1);
  // The two scans here look for the first element that differs from the given one. Three sevens
  // hold none, so the answer is -1; in abc the first that is not a stands at index 1.
  EXPECT_EQ(skMemNScan(same, 3, 7), -1);
  EXPECT_EQ(skMemTNScan(wide, 3, U'a'), 1);
  char overlap[] = "abcdef";
  // Source and target overlap, with the target two bytes further on. Copying forward byte by byte
  // would read bytes already overwritten and give ababab.
  skMemSCpy(overlap, overlap + 2, 4);
  EXPECT_STREQ(overlap, "ababcd");
  const double values[2] = {1.0, 0.0};
  EXPECT_EQ(skMissArray(values, 2), 0);
  double missing;
  // The exponent bits are all ones and the fraction is not zero, so the value is a NaN. It is
  // carried over with memcpy because a double cannot be made from a bit pattern by a plain
  // conversion.
  const uint64_t bits = 0xFFFF000000000000ull | 0x2E;
  std::memcpy(&missing, &bits, sizeof missing);
  const double with[2] = {1.0, missing};
  EXPECT_EQ(skMissArray(with, 2), 1);
  // The top bit is set, so the status is negative as a 32-bit signed number, hence the cast.
  EXPECT_EQ(skUnsup(), static_cast<int32_t>(0x803FC004u));
}

// For these kinds a render is answered as a success although no image is written, so a status of 0
// alone does not mean that a file exists.
TEST_F(Renderer, KindsZeroAndMinusOneAreInert) {
  for (int32_t kind : {0, -1}) {
    Object* o = renderer(kind);
    ASSERT_NE(o, nullptr);
    const std::string base = dir_.path("inert" + std::to_string(kind));
    EXPECT_EQ(render(o, "png", base), 0);
    EXPECT_FALSE(fs::exists(base + ".png"));
    EXPECT_EQ(host_delete(o), 0);
  }
}

TEST_F(Renderer, KindSevenTwoOhOneIsTakenAsAStaticImage) {
  Status s = 0;
  Object* o = renderer(7201, &s);
  // The status 1 tells of the replaced kind and is no refusal: the object exists, reads back as
  // 7203 and has to be deleted as usual.
  EXPECT_EQ(s, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(log_.find("7201"), std::string::npos) << log_;
  AttributeItem kind = item_of(attr::image_render_kind, ty::i32);
  ASSERT_EQ(send(o, sel::get_attrs, kind), 0);
  EXPECT_EQ(item_int(kind), 7203);
  EXPECT_EQ(host_delete(o), 0);
}

TEST_F(Renderer, DrawsTheImageTheViewNamesWithItsMapAndLeavesNoTemporaryFile) {
  Object* o = renderer(7203);
  ASSERT_NE(o, nullptr);
  // Counted before the render, so the later comparison shows that whatever it created was removed
  // again.
  const size_t before = temp_files();
  const std::string base = dir_.path("graph1");
  EXPECT_EQ(render(o, "png", base, {item_text(attr::image_map_path, dir_.path("graph1.map")),
                                    item_i32(attr::max_observations, 3)}),
            0)
      << log_;
  EXPECT_TRUE(engine_test::png_accepted(base + ".png"));
  engine_test::Picture p;
  ASSERT_TRUE(p.read(base + ".png"));
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 200);
  EXPECT_NE(engine_test::slurp(dir_.path("graph1.map")).find("<area shape=\"circle\""), std::string::npos);
  EXPECT_EQ(temp_files(), before);
  EXPECT_EQ(host_delete(o), 0);
}

TEST_F(Renderer, TypesAndTheNamesTheyAreWrittenUnder) {
  if (!testing_support::have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  struct Case {
    const char* type;
    int32_t test;
    const char* file;    // what the view names
    const char* format;  // what identify reads
    bool refused;        // message 605: written as PNG
  };
  // The extension is the asked type in lower case, not a normalised one: jpeg gives a.jpeg and JPG
  // gives a.jpg. With the test switch at 1 the name is a.grf whatever the type, while the content
  // keeps its format.
  const Case cases[] = {
      {"JPG", 0, "a.jpg", "JPEG"},   {"jpeg", 0, "a.jpeg", "JPEG"}, {"BMP", 0, "a.bmp", "BMP3"},
      {"PNG", 0, "a.png", "PNG"},    {"png", 1, "a.grf", "PNG"},    {"jpg", 0, "a.jpg", "JPEG"},
      {"JFIF", 0, "a.jfif", "JPEG"}, {"gif", 0, "a.gif", "GIF"},    {"GIF", 1, "a.grf", "GIF"},
      {"JPG", 1, "a.grf", "JPEG"},   {"dib", 0, "a.dib", "BMP3"},   {"TIFF", 0, "a.tiff", "TIFF"},
      {"pbm", 0, "a.pbm", "PBM"},    {"xbm", 0, "a.xbm", "XBM"},    {"XPM", 0, "a.xpm", "XPM"},
      // the types nothing here writes, each a PNG under a PNG's name (the
      // views hand on the type that is there); in test mode still ".grf"
      {"EMF", 0, "a.png", "PNG", true},       {"WMF", 0, "a.png", "PNG", true},   {"PICT", 0, "a.png", "PNG", true},
      {"PCL", 0, "a.png", "PNG", true},       {"PCD", 0, "a.png", "PNG", true},
      {"QUVEMF", 0, "a.png", "PNG", true},    {"EMF", 1, "a.grf", "PNG", true},
  };
  for (const Case& c : cases) {
    // A new folder for each case, because several cases write the same name and the check below
    // counts the files in it.
    engine_test::EngineRun folder;
    Object* o = renderer(7203);
    ASSERT_NE(o, nullptr);
    // Cleared so that a message from an earlier case cannot satisfy or spoil the check of this
    // one.
    log_.clear();
    const size_t before = temp_files();
    EXPECT_EQ(render(o, c.type, folder.path("a"), {item_i32(attr::graph_number, c.test)}), 0) << c.type << log_;
    bool ok = false;
    const std::string id =
        testing_support::run("identify -format '%m %w %h' '" + folder.path(c.file) + "'", &ok);
    EXPECT_TRUE(ok) << c.type;
    EXPECT_EQ(id, std::string(c.format) + " 320 200") << c.type;
    // Checked both ways: the message has to appear for a refused type and be absent for the
    // others.
    EXPECT_EQ(log_.find("The image type " + std::string(c.type) + " is not one") != std::string::npos, c.refused)
        << c.type << ": " << log_;
    // Exactly one entry may be in the folder, so a refused type leaves nothing under its own name
    // beside the PNG.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path("")), fs::directory_iterator()), 1) << c.type;
    EXPECT_EQ(temp_files(), before) << c.type;
    EXPECT_EQ(host_delete(o), 0);
  }
}

TEST_F(Renderer, PostScriptTypesAreGreyAtTwoHundredDotsAnInchAndGhostscriptReadsThem) {
  if (!testing_support::have("gs") || !testing_support::have("ps2pdf")) GTEST_SKIP() << "Ghostscript is not installed";
  for (const char* type : {"ps", "EPSI"}) {
    engine_test::EngineRun folder;
    Object* o = renderer(7203);
    ASSERT_NE(o, nullptr);
    // The file name uses the type in lower case, so EPSI is looked for as g.epsi.
    const std::string file = folder.path("g." + lower_case(type));
    EXPECT_EQ(render(o, type, folder.path("g")), 0) << type << log_;
    const std::string text = engine_test::slurp(file);
    // 320 by 200 pixels at 200 dots an inch: 115.2 by 72 points
    EXPECT_NE(text.find("%%BoundingBox: 0 0 116 72"), std::string::npos) << type;
    EXPECT_NE(text.find("/DeviceGray"), std::string::npos) << type << ": the grey ramp";
    // The width of 115.2 points becomes 116 in the bounding box but 115 in the preview. The
    // preview belongs to EPSI, and the plain PostScript file must not have one.
    EXPECT_EQ(text.find("%%BeginPreview: 115 72 8 ") != std::string::npos, std::string(type) == "EPSI") << type;
    bool ok = false;
    // The nullpage device runs the whole program without drawing, so success shows that
    // Ghostscript can interpret the file.
    testing_support::run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file + "'", &ok);
    EXPECT_TRUE(ok) << type << ": gs nullpage";
    testing_support::run("ps2pdf '" + file + "' '" + file + ".pdf'", &ok);
    EXPECT_TRUE(ok) << type << ": ps2pdf";
    EXPECT_EQ(host_delete(o), 0);
  }
}

TEST_F(Renderer, SvgIsDrawnAsVectorsStraightIntoTheImageWithTheSameMap) {
  engine_test::EngineRun folder;
  Object* o = renderer(7203);
  ASSERT_NE(o, nullptr);
  const size_t before = temp_files();
  // Both renders share a base path but differ in type and map file, so the two maps can be
  // compared byte for byte afterwards.
  EXPECT_EQ(render(o, "svg", folder.path("v"), {item_text(attr::image_map_path, folder.path("v.map"))}), 0) << log_;
  EXPECT_EQ(render(o, "png", folder.path("v"), {item_text(attr::image_map_path, folder.path("p.map"))}), 0) << log_;
  const std::string svg = engine_test::slurp(folder.path("v.svg"));
  EXPECT_EQ(svg.find("<image"), std::string::npos) << "no bitmap inside";
  EXPECT_NE(svg.find("<use xlink:href="), std::string::npos) << "the markers are placed vectors";
  EXPECT_NE(svg.find("width=\"320px\" height=\"200px\""), std::string::npos) << svg.substr(0, 300);
  EXPECT_EQ(engine_test::slurp(folder.path("v.map")), engine_test::slurp(folder.path("p.map")));
  // Without xmllint just this check drops out; the rest of the test still counts.
  if (testing_support::have("xmllint")) {
    bool ok = false;
    testing_support::run("xmllint --noout '" + folder.path("v.svg") + "'", &ok);
    EXPECT_TRUE(ok) << "xmllint";
  }
  // the test switch: still SVG, under the test name
  EXPECT_EQ(render(o, "SVG", folder.path("t"), {item_i32(attr::graph_number, 1)}), 0) << log_;
  EXPECT_EQ(engine_test::slurp(folder.path("t.grf")).substr(0, 5), "<?xml");
  EXPECT_EQ(temp_files(), before);
  EXPECT_EQ(host_delete(o), 0);
}

TEST_F(Renderer, AFailureIsAnsweredAndLeavesNoImage) {
  struct Case {
    const char* name;
    std::string data, type, base;
    const char* said;
  };
  // Each case gives a text the log must contain, so a failure is checked for what it reports as
  // well as for its status. The bad folder is reached through PNG, JPG, SVG, a converted type and
  // a refused type in turn.
  const Case cases[] = {
      {"no data file", dir_.path("none.xml"), "png", dir_.path("f1"), "none.xml"},
      {"unwritable path", data_, "png", "/nonexistent-folder/f2", "/nonexistent-folder/f2.png"},
      {"unwritable direct path", data_, "JPG", "/nonexistent-folder/f3", "/nonexistent-folder/f3.jpg"},
      {"unwritable vector path", data_, "svg", "/nonexistent-folder/f6", "/nonexistent-folder/f6.svg"},
      {"a conversion that fails", data_, "gif", "/nonexistent-folder/f4", "operation 4020 failed"},
      // a type longer than four characters is named whole in the message
      {"a long type", data_, "quvemf", "/nonexistent-folder/f5", "The image type quvemf is not one"},
  };
  for (const Case& c : cases) {
    Object* o = renderer(7203);
    ASSERT_NE(o, nullptr);
    log_.clear();
    const size_t before = temp_files();
    // The table copied data_ when it was built, so the cases after the first still hold the golden
    // path although this overwrites the member.
    data_ = c.data;
    const Status s = render(o, c.type, c.base);
    EXPECT_NE(s, 0) << c.name;
    if (c.type == "gif") {
      EXPECT_EQ(s, imgst::unwritable) << "the failing operation's status";
    }
    EXPECT_NE(log_.find(c.said), std::string::npos) << c.name << ": " << log_;
    EXPECT_FALSE(fs::exists(c.base + "." + c.type)) << c.name;
    EXPECT_EQ(temp_files(), before) << c.name;
    EXPECT_EQ(host_delete(o), 0);
  }
}

TEST_F(Renderer, TimingStampsTheEngineCall) {
  SessionControlBlock* block = block_;
  // The option sits in the session's control block, not in the renderer, so it is set back to 0
  // once the render is done.
  block->graph_options.timer = 1;
  Object* o = renderer(7203);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(render(o, "png", dir_.path("timed")), 0);
  block->graph_options.timer = 0;
  EXPECT_NE(log_.find("Begin jnigrh.jcall."), std::string::npos) << log_;
  EXPECT_NE(log_.find("End jnigrh.jcall."), std::string::npos) << log_;
  // The first and the last occurrence differ only if the log holds at least two stamps.
  EXPECT_NE(log_.find("STG_TIMESTAMP: "), log_.rfind("STG_TIMESTAMP: ")) << "the engine's own stamps too";
  EXPECT_EQ(host_delete(o), 0);
}

TEST_F(Renderer, DeleteReleasesTheTextsItWasGiven) {
  Object* o = renderer(7203);
  ASSERT_NE(o, nullptr);
  // Sets the texts as attributes without rendering, then reads one back to show that the object
  // has them before it is deleted.
  AttributeItem set[] = {item_text(attr::image_type_text, "png"), item_text(attr::image_base_path, "/a/long/path/name")};
  ASSERT_EQ(send(o, sel::set_attrs, std::span<AttributeItem>(set)), 0);
  AttributeItem got = item_of(attr::image_base_path, ty::text);
  ASSERT_EQ(send(o, sel::get_attrs, got), 0);
  EXPECT_EQ(got.text_view(), "/a/long/path/name");
  EXPECT_EQ(host_delete(o), 0);  // the leak checker sees the texts go
}

}  // namespace
