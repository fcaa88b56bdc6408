// The image library's conversion operations: a new image made current, a PNG
// or JPEG read into it, the grey ramp, and the image written as every format
// the library writes, each file read back by the program users open it with
// (ImageMagick's identify for pixel files, Ghostscript for PostScript). Then
// the failures: each answers its status and leaves no file, also with memory
// running out at every allocation (the failure loop).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/graphics/image_module.h"
#include "host/graphics/image_palette.h"
#include "host/graphics/image_writers.h"
#include "support/consumers.h"
#include "support/failure_loop.h"

namespace {
namespace fs = std::filesystem;
using testing_support::FailureCase;
using testing_support::have;
using testing_support::run;

constexpr int32_t kWidth = 61, kHeight = 37;

// A folder of its own for each test, gone with it.
struct Folder {
  Folder() {
    // mkdtemp writes the unique ending over the X's, so the pattern must be a writable array and
    // not a literal.
    char pattern[] = "/tmp/image_conversion_XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Counts the direct entries only, whatever their names, so a stray temporary file shows up as
  // well as a half-written target.
  size_t files() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  std::string dir;
};

// A picture with a black frame, red and blue halves and a grey gradient row
// band: more than 256 colours, so GIF and XPM go through the median cut.
RasterImage scene() {
  RasterImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      // Pixels are 0xAARRGGBB: 0xFFE02010 is opaque 224,32,16. kWidth / 2 is 30, so columns 0 to
      // 29 are red and 30 to 60 blue.
      uint32_t p = x < kWidth / 2 ? 0xFFE02010u : 0xFF1030C0u;
      // x * 4 reaches at most 240 and y * 7 at most 203, so both fit their byte, while x * y can
      // pass 255 and is masked. Red depends on x alone and green on y alone, so no two pixels of
      // the band are alike: 59 columns by 9 rows inside the frame give 531 colours.
      if (y > 20 && y < 30) p = 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 7) << 8 | static_cast<uint32_t>((x * y) & 0xFF);
      // Comes last so that the frame also covers the ends of the band; the tests rely on point 0,0
      // being black.
      if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) p = 0xFF000000u;
      image.pixels[static_cast<size_t>(y) * kWidth + x] = p;
    }
  return image;
}

// The scene as the PNG the graph engine would leave.
std::string scene_png(const Folder& folder) {
  const std::string path = folder.path("engine.png");
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a string.
  EXPECT_EQ(host_image_write(scene(), "PNG", path), 0);
  return path;
}

struct Operation {
  int32_t code;
  ImageCall call;
};

// The renderer's sequence: 3010, 2020, 4010, [4501, 5102,] 4020.
std::vector<Operation> conversion(const std::string& bitmap, const std::string& target, const std::string& options,
                                  bool ramp) {
  std::vector<Operation> ops(3);
  ops[0] = {imgop::new_image, {}};
  ops[0].call.keyword = "NEW_IID";
  // The image id is not known while the list is built; run_all fills it in once new_image has
  // answered.
  ops[1] = {imgop::prepare, {}};
  ops[2] = {imgop::read, {}};
  ops[2].call.source = bitmap;
  ops[2].call.options = "FORMAT=AUTODET";
  // The ramp's size is set before gray uses it, and both go between read and write, since they
  // change the picture that is already read and must be done before it is written.
  if (ramp) {
    Operation set{imgop::set_value, {}};
    set.call.keyword = "GRAYRAMP";
    set.call.value = 256.0;
    ops.push_back(set);
    ops.push_back({imgop::gray, {}});
  }
  Operation write{imgop::write, {}};
  write.call.source = target;
  write.call.options = options;
  ops.push_back(write);
  return ops;
}

// Runs the operations in order; the first failure ends them.
Status run_all(ImageLibrary* library, std::vector<Operation> ops) {
  int32_t id = 0;
  for (Operation& op : ops) {
    if (op.code == imgop::prepare) op.call.image_id = id;
    const Status s = quvzimg(library, op.code, &op.call);
    if (failed(s)) return s;
    if (op.code == imgop::new_image) id = op.call.image_id;
  }
  return 0;
}

// A new library for each conversion, so no current image or ramp setting is carried from one to
// the next.
Status convert(const std::string& bitmap, const std::string& target, const std::string& options, bool ramp = false) {
  ImageLibrary library;
  return run_all(&library, conversion(bitmap, target, options, ramp));
}

TEST(ImageConversion, EveryPixelFormatIsReadBackWithItsSize) {
  if (!have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  struct Case {
    const char* format;
    const char* file;
    const char* reads_as;  // identify's %m
  };
  // JFIF and JPEG must both read back as JPEG, and BMP and DIB both as BMP3. The last row repeats
  // PNG in lower case, as the format's name is matched without regard to case.
  const Case cases[] = {
      {"PNG", "a.png", "PNG"},    {"JFIF", "a.jpg", "JPEG"},  {"JPEG", "b.jpeg", "JPEG"}, {"GIF", "a.gif", "GIF"},
      {"BMP", "a.bmp", "BMP3"},   {"DIB", "a.dib", "BMP3"},   {"TIFF", "a.tiff", "TIFF"}, {"PBM", "a.pbm", "PBM"},
      {"XBM", "a.xbm", "XBM"},    {"XPM", "a.xpm", "XPM"},    {"png", "c.png", "PNG"},
  };
  Folder folder;
  const std::string bitmap = scene_png(folder);
  for (const Case& c : cases) {
    const std::string target = folder.path(c.file);
    ASSERT_EQ(convert(bitmap, target, std::string("FORMAT=") + c.format), 0) << c.format;
    bool ok = false;
    const std::string id = run("identify -format '%m %w %h' '" + target + "'", &ok);
    EXPECT_TRUE(ok) << c.format;
    EXPECT_EQ(id, std::string(c.reads_as) + " " + std::to_string(kWidth) + " " + std::to_string(kHeight)) << c.format;
  }
}

// The pixels identify reads back, as "r,g,b" of one point.
std::string pixel_at(const std::string& file, int x, int y) {
  // An fx channel value runs from 0 to 1, so it is multiplied by 255 to compare with the bytes
  // scene() put in; info: sends the formatted text to the output instead of writing an image.
  return run("convert '" + file + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
             "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:int(255*p{" +
             std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:");
}

TEST(ImageConversion, ThePicturesColoursSurviveTheFormatsThatKeepThem) {
  if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  Folder folder;
  const std::string bitmap = scene_png(folder);
  // JPEG is left out because it is lossy, and PBM is checked apart below because it holds only
  // black and white.
  for (const char* format : {"PNG", "BMP", "TIFF", "GIF", "XPM"}) {
    const std::string target = folder.path(std::string("k.") + format);
    ASSERT_EQ(convert(bitmap, target, std::string("FORMAT=") + format), 0) << format;
    // Points 5,5 and 50,5 lie above the band, which starts at row 21, in the flat red and blue
    // halves. Even after the median cut for GIF and XPM these large areas must keep their exact
    // colour.
    EXPECT_EQ(pixel_at(target, 5, 5), "224,32,16") << format << ": the red half, exact (few colours in the palette)";
    EXPECT_EQ(pixel_at(target, 50, 5), "16,48,192") << format;
    EXPECT_EQ(pixel_at(target, 0, 0), "0,0,0") << format;
  }
  const std::string pbm = folder.path("k.pbm");
  ASSERT_EQ(convert(bitmap, pbm, "FORMAT=PBM"), 0);
  EXPECT_EQ(pixel_at(pbm, 0, 0), "0,0,0") << "the frame is black";
  // With the usual luma weights 0.299, 0.587 and 0.114, the red 224,32,16 comes to about 88 of
  // 255, below the middle.
  EXPECT_EQ(pixel_at(pbm, 5, 5), "0,0,0") << "red is darker than half";
}

TEST(ImageConversion, PostScriptIsAGreyPictureAtTheResolutionGivenThatGhostscriptReads) {
  if (!have("gs") || !have("ps2pdf")) GTEST_SKIP() << "Ghostscript is not installed";
  Folder folder;
  const std::string bitmap = scene_png(folder);
  for (const char* format : {"PS", "EPSI"}) {
    const std::string target = folder.path(std::string("p.") + format);
    ASSERT_EQ(convert(bitmap, target, std::string("FORMAT=") + format + " DPI=200", true), 0) << format;
    // The text is searched as a whole. The box must cover the picture in whole points, so 21.96 by
    // 13.32 is rounded up to 22 by 14.
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    // 61 by 37 pixels at 200 dots an inch are 21.96 by 13.32 points
    EXPECT_NE(text.str().find("%%BoundingBox: 0 0 22 14"), std::string::npos) << format;
    EXPECT_NE(text.str().find("/DeviceGray"), std::string::npos) << format << ": the ramp left only greys";
    // Compares two truths, so it fails both when EPSI lacks the preview and when plain PS has one.
    EXPECT_EQ(text.str().find("%%BeginPreview") != std::string::npos, std::string(format) == "EPSI") << format;
    bool ok = false;
    // The nullpage device runs the whole program without drawing anything, and -dBATCH makes gs
    // leave at the end instead of waiting at its prompt.
    run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + target + "'", &ok);
    EXPECT_TRUE(ok) << format << ": gs nullpage";
    run("ps2pdf '" + target + "' '" + target + ".pdf'", &ok);
    EXPECT_TRUE(ok && fs::file_size(target + ".pdf") > 0) << format << ": ps2pdf";
  }
}

TEST(ImageConversion, TheEpsiPreviewHoldsTheDeclaredLines) {
  Folder folder;
  const std::string target = folder.path("p.epsi");
  ASSERT_EQ(convert(scene_png(folder), target, "FORMAT=EPSI DPI=200", true), 0);
  std::ifstream in(target);
  std::string line;
  // declared starts at -1, so a file without any preview fails the comparison with counted, which
  // would then be 0.
  int width = 0, height = 0, depth = 0, declared = -1, counted = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("%%BeginPreview: ", 0) == 0) {
      // In a scanf format %% stands for one percent sign, so four of them match the two in the
      // file. The result 4 means that all four numbers were read.
      ASSERT_EQ(std::sscanf(line.c_str(), "%%%%BeginPreview: %d %d %d %d", &width, &height, &depth, &declared), 4);
      inside = true;
    } else if (line == "%%EndPreview") {
      inside = false;
    } else if (inside) {
      // Each preview line must be a PostScript comment, or an interpreter would try to run the
      // picture's data; 255 characters is the longest line the structuring conventions allow.
      EXPECT_EQ(line.rfind("% ", 0), 0u);
      EXPECT_LE(line.size(), 255u);
      ++counted;
    }
  }
  EXPECT_EQ(width, 22);
  // The preview's size is rounded to the nearest point, 13.32 to 13, whereas the bounding box goes
  // up to 14.
  EXPECT_EQ(height, 13);
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(counted, declared);
  // Thirteen lines for thirteen rows: a row of 22 samples at 8 bits is 44 hex digits and fits on
  // one line.
  EXPECT_EQ(counted, 13);
}

TEST(ImageConversion, TheQuantiserKeepsFewColoursExactAndCutsManyToTheLimit) {
  RasterImage plain;
  plain.width = 4;
  plain.height = 1;
  plain.pixels = {0xFF112233u, 0xFF445566u, 0xFF112233u, 0xFF000000u};
  IndexedImage exact = quantise_image(plain);
  // Colours stand in the order they first appear, without alpha and without duplicates: 0x112233
  // comes twice but gets one entry, which is why pixels 0 and 2 share index 0.
  EXPECT_EQ(exact.palette, (std::vector<uint32_t>{0x112233u, 0x445566u, 0x000000u}));
  EXPECT_EQ(exact.indices, (std::vector<uint8_t>{0, 1, 0, 2}));
  const RasterImage many = scene();
  IndexedImage cut = quantise_image(many, 16);
  EXPECT_LE(cut.palette.size(), 16u);
  // The lower bound catches a cut that stops far too early and merges the scene into a handful of
  // colours.
  EXPECT_GE(cut.palette.size(), 8u);
  ASSERT_EQ(cut.indices.size(), many.pixels.size());
  for (size_t k = 0; k < many.pixels.size(); ++k) {
    const uint32_t p = many.pixels[k], q = cut.palette[cut.indices[k]];
    // Compares red, green and blue each for itself. With 16 entries for over 500 colours a wide
    // distance is allowed, but a pixel sent to an unrelated entry still shows.
    for (int shift : {16, 8, 0})
      EXPECT_LE(std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)), 96) << k;
  }
}

TEST(ImageConversion, FailuresAnswerTheirStatusAndLeaveNoFile) {
  Folder folder;
  const std::string bitmap = scene_png(folder);
  // The bitmap is already in the folder, so the count is compared with this number and not with
  // zero.
  const size_t before = folder.files();
  struct Case {
    const char* name;
    std::string bitmap, target, options;
    Status status;
  };
  const Case cases[] = {
      {"a format it does not write", bitmap, folder.path("x.emf"), "FORMAT=EMF", imgst::unknown_format},
      {"no format", bitmap, folder.path("x.png"), "", imgst::unknown_format},
      {"a folder that is not there", bitmap, folder.path("none/x.gif"), "FORMAT=GIF", imgst::unwritable},
      {"a folder for a file", bitmap, folder.dir, "FORMAT=TIFF", imgst::unwritable},
      {"a bad resolution", bitmap, folder.path("x.ps"), "FORMAT=PS DPI=0", imgst::bad_option},
      {"no bitmap", folder.path("none.png"), folder.path("x.bmp"), "FORMAT=BMP", imgst::unreadable},
      {"a bitmap that is no image", folder.dir + "/../", folder.path("x.bmp"), "FORMAT=BMP", imgst::unreadable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.bitmap, c.target, c.options), c.status) << c.name;
    EXPECT_EQ(folder.files(), before) << c.name;
  }
  // This library never gets an image, since its only new_image call is refused; the later calls
  // depend on that.
  ImageLibrary library;
  ImageCall call;
  call.keyword = "OLD_IID";
  EXPECT_EQ(quvzimg(&library, imgop::new_image, &call), imgst::bad_option);
  call.keyword = "BRIGHTNESS";
  call.value = 2;
  EXPECT_EQ(quvzimg(&library, imgop::set_value, &call), imgst::bad_option);
  call.keyword = "GRAYRAMP";
  call.value = 1;
  EXPECT_EQ(quvzimg(&library, imgop::set_value, &call), imgst::bad_option) << "a ramp has two steps or more";
  // Clears the keyword and value of the calls before, so that only the id is set.
  call = ImageCall{};
  call.image_id = 1;
  EXPECT_EQ(quvzimg(&library, imgop::prepare, &call), imgst::no_image) << "no image has that id";
  call.source = bitmap;
  // The source is a readable PNG, so the missing current image is the only reason to refuse. The
  // write below has no options either, yet must answer no_image and not unknown_format.
  EXPECT_EQ(quvzimg(&library, imgop::read, &call), imgst::no_image) << "nothing made current";
  EXPECT_EQ(quvzimg(&library, imgop::write, &call), imgst::no_image);
  EXPECT_EQ(folder.files(), before);
}

// A picture of noise, which no format squeezes below a few kilobytes.
RasterImage noise() {
  RasterImage image;
  image.width = 200;
  image.height = 150;
  // A fixed start gives the same noise on every run. It must not be zero, as shifts and
  // exclusive-ors would then yield zero for ever.
  uint32_t state = 2463534242u;
  for (int32_t k = 0; k < image.width * image.height; ++k) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    image.pixels.push_back(0xFF000000u | (state & 0xFFFFFF));
  }
  return image;
}

// In a child process under a file-size limit (a disk that fills): how many
// writers answered anything but unwritable or left part of their file.
int writers_stopped_half_way(const Folder& folder) {
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
  // writer can answer.
  std::signal(SIGXFSZ, SIG_IGN);
  // Even the smallest of these files passes 2048 bytes: PBM at one bit a pixel needs 25 bytes a
  // row, 3750 for 150 rows.
  const rlimit limit{2048, 2048};
  setrlimit(RLIMIT_FSIZE, &limit);
  const RasterImage image = noise();
  int bad = 0;
  // (not PS and EPSI: cairo's PostScript surface keeps its page in a
  // temporary file of its own, and frees a block twice when that file fills)
  for (const char* f : {"PNG", "JFIF", "GIF", "BMP", "TIFF", "PBM", "XBM", "XPM"}) {
    const std::string target = folder.path(std::string("half.") + f);
    if (host_image_write(image, f, target) != imgst::unwritable || fs::exists(target)) {
      std::fprintf(stderr, "%s ", f);
      ++bad;
    }
  }
  return bad;
}

// Every writer stopped half-way by a full disk: the status says so and no
// part of the file stays.
TEST(ImageConversion, AWriterStoppedHalfWayLeavesNoPartOfItsFile) {
  // The threadsafe style starts the test program afresh for the child instead of only forking, so
  // threads of the parent cannot disturb it. The limit and the ignored signal end with the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Folder folder;
  // The number of bad writers becomes the exit code, so 0 means that every one passed; the empty
  // pattern accepts any error output.
  EXPECT_EXIT(std::exit(writers_stopped_half_way(folder)), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(folder.files(), 0u);
}

TEST(ImageConversion, TheLibraryNamesTheFormatsItWrites) {
  for (const char* f : {"PNG", "jpeg", "JFIF", "GIF", "BMP", "DIB", "TIFF", "PBM", "XBM", "XPM", "PS", "EPSI"})
    EXPECT_TRUE(host_image_writes(f)) << f;
  // JPG is refused although JPEG is accepted: the names are format names, not file endings.
  for (const char* f : {"EMF", "WMF", "PICT", "PCL", "QUVEMF", "PCD", "SVG", "", "JPG"}) EXPECT_FALSE(host_image_writes(f)) << f;
}

// ---- the failure loop ----

struct ImageEnv {
  ImageEnv() : bitmap(scene_png(folder)) {}
  // Must stay declared before bitmap: members are built in this order, and scene_png(folder) needs
  // the folder to exist.
  Folder folder;
  std::string bitmap;
};

template <int Index>
Status convert_case(ImageEnv& e);

struct LoopFormat {
  const char* options;
  const char* file;
  bool ramp;
};
// The cases in kCases pick these rows by position, so a row added or moved here needs the matching
// index there.
constexpr LoopFormat kLoopFormats[] = {
    {"FORMAT=GIF", "l.gif", false},
    {"FORMAT=JFIF", "l.jpg", false},
    {"FORMAT=TIFF", "l.tif", false},
    {"FORMAT=XPM", "l.xpm", false},
    {"FORMAT=EPSI DPI=200", "l.epsi", true},
};

// Taking the row as a template argument makes each format a plain function of the environment,
// which is the form the case table holds.
template <int Index>
Status convert_case(ImageEnv& e) {
  const LoopFormat& f = kLoopFormats[Index];
  return convert(e.bitmap, e.folder.path(f.file), f.options, f.ramp);
}

// After a failure only the bitmap is there: no half-written target.
void only_the_bitmap(ImageEnv& e) { EXPECT_EQ(e.folder.files(), 1u); }
void remove_targets(ImageEnv& e) {
  // Goes through every target, whichever case ran; fs::remove merely answers false for a file that
  // is not there.
  for (const LoopFormat& f : kLoopFormats) fs::remove(e.folder.path(f.file));
}

const FailureCase<ImageEnv> kCases[] = {
    {"QUVZIMG to GIF", convert_case<0>, only_the_bitmap, remove_targets},
    {"QUVZIMG to JFIF", convert_case<1>, only_the_bitmap, remove_targets},
    {"QUVZIMG to TIFF", convert_case<2>, only_the_bitmap, remove_targets},
    {"QUVZIMG to XPM", convert_case<3>, only_the_bitmap, remove_targets},
    {"QUVZIMG grey ramp to EPSI", convert_case<4>, only_the_bitmap, remove_targets},
};
YOL_FAILURE_LOOP(ImageConversionLoop, ImageEnv, kCases);

}  // namespace
