// Image references of the printer's styles: where the picture is read from,
// its options, its displayed size, and the refused-image messages once per
// text.
#include "destinations/printer/document/image_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lengths as "<n>" device units; a percentage of a 1000-unit region.
int32_t measure(std::string_view text, bool) {
  // The percent sign has to be looked for first: stoi stops at the first non-digit and would read
  // "50%" as 50 units. With the sign cut off, 50 times 10 gives 500, half of the 1000-unit region.
  // The test for empty text guards back().
  if (!text.empty() && text.back() == '%') return std::stoi(std::string(text.substr(0, text.size() - 1))) * 10;
  return std::stoi(std::string(text));
}

TEST(ImageReference, WhereThePictureIsRead) {
  const struct {
    const char* text;
    ImageSource source;
    const char* name;
  } cases[] = {
      {"FILE://pics/a.png", ImageSource::path, "pics/a.png"},       // a file path: no prefix
      {"FILE:/abs/a.png", ImageSource::path, "/abs/a.png"},
      {"pics/a.png", ImageSource::path, "/images/pics/a.png"},      // bare relative: the prefix
      {"/abs/a.png", ImageSource::path, "/abs/a.png"},
      {"FILEREF:logo", ImageSource::fileref, "logo"},
      {"entry:lib.cat.pic.png", ImageSource::entry, "lib.cat.pic.png"},
      {"HTTP://example.org/a.png", ImageSource::refused_web, "HTTP://example.org/a.png"},
      {"https://example.org/a.png", ImageSource::refused_web, "https://example.org/a.png"},
      {"URL:x", ImageSource::refused_web, "URL:x"},
      {"   ", ImageSource::path, ""},
  };
  for (const auto& c : cases) {
    const ImageReference r = read_image_reference(c.text, '^', "/images/", measure);
    EXPECT_EQ(r.source, c.source) << c.text;
    EXPECT_EQ(r.name, c.name) << c.text;
  }
}

// Options may follow either the escape character or "(*ESC*)", in any case and with blanks around
// them. In the second row " X = 50% " becomes width 500 through measure. In the last row x has no
// value: the height stays -1 although y=3 follows, and sizes_from_style turns false.
TEST(ImageReference, OptionsAfterTheEscape) {
  const struct {
    const char* text;
    const char* name;
    // A width or height of -1 means that the reference asks for none.
    int32_t mode, width, height;
    bool from_style;
  } cases[] = {
      {"a.png^scale^x=200", "/i/a.png", imgscale::keep_aspect, 200, -1, true},
      {"a.png^ X = 50% ^SCALETOFIT^y=30", "/i/a.png", imgscale::to_fit, 500, 30, true},
      {"a.png(*ESC*)tile", "/i/a.png", imgscale::tile, -1, -1, true},
      {"a.png^scalewidth^y=40", "/i/a.png", imgscale::width, -1, 40, true},
      {"a.png^scaleheight^x=40", "/i/a.png", imgscale::height, 40, -1, true},
      {"a.png^noscale", "/i/a.png", imgscale::none, -1, -1, true},
      {"a.png^stretch", "/i/a.png", imgscale::none, -1, -1, true},
      {"a.png^scale^x^y=3", "/i/a.png", imgscale::keep_aspect, -1, -1, false},
  };
  for (const auto& c : cases) {
    // A separate string is kept so that it can be compared with the original after the call.
    const std::string text = c.text;
    const ImageReference r = read_image_reference(text, '^', "/i/", measure);
    EXPECT_EQ(r.name, c.name) << c.text;
    EXPECT_EQ(r.mode, c.mode) << c.text;
    EXPECT_EQ(r.width, c.width) << c.text;
    EXPECT_EQ(r.height, c.height) << c.text;
    EXPECT_EQ(r.sizes_from_style, c.from_style) << c.text;
    EXPECT_EQ(text, c.text) << "the style's text is read from a copy";
  }
}

// At 300 per inch a 150 by 75 picture becomes 300 by 150, and tile ignores the asked 10 by 10.
// With both sizes asked, 400/200 is 2 and 100/100 is 1, so the factor 1 gives 200 by 100. Mode
// height derives the height from the asked width: 100 * 100 / 200 is 50.
TEST(ImageReference, DisplayedSize) {
  const struct {
    const char* name;
    // The picture's pixel size comes first, then the asked size, where -1 stands for not asked.
    int32_t mode, w, h, asked_w, asked_h;
    ImageSize size;
  } cases[] = {
      {"pixel size at 300 per inch", imgscale::none, 150, 75, -1, -1, {300, 150, false}},
      {"tile", imgscale::tile, 150, 75, 10, 10, {300, 150, false}},
      {"to fit", imgscale::to_fit, 150, 75, 40, 90, {40, 90, false}},
      {"scale with width: aspect kept", imgscale::keep_aspect, 200, 100, 400, -1, {400, 200, false}},
      {"scale with height", imgscale::keep_aspect, 200, 100, -1, 50, {100, 50, false}},
      {"scale with both: the smaller factor", imgscale::keep_aspect, 200, 100, 400, 100, {200, 100, false}},
      {"scale with nothing: pixel size", imgscale::keep_aspect, 200, 100, -1, -1, {200, 100, true}},
      {"scale height", imgscale::height, 200, 100, 100, -1, {100, 50, false}},
      {"scale width", imgscale::width, 200, 100, -1, 100, {200, 100, false}},
  };
  for (const auto& c : cases) {
    const ImageSize s = image_display_size(c.mode, c.w, c.h, c.asked_w, c.asked_h, 300);
    EXPECT_EQ(s.width, c.size.width) << c.name;
    EXPECT_EQ(s.height, c.size.height) << c.name;
    // Only keep_aspect with no asked size reports unscaled; its 200 by 100 pixels come back as
    // they are, not converted to the resolution.
    EXPECT_EQ(s.unscaled, c.size.unscaled) << c.name;
  }
}

// Two texts that a hash of their ends would take for one each get their message.
TEST(ImageReference, RefusedTextsAreComparedWhole) {
  // One object serves all the checks, because first_time remembers each text it is given: the same
  // text answers true once and false after that.
  RefusedImages refused;
  EXPECT_TRUE(refused.first_time("HTTP:ab"));
  EXPECT_FALSE(refused.first_time("HTTP:ab"));
  EXPECT_TRUE(refused.first_time("HTTP:xb")) << "same length, same first and last bytes";
  EXPECT_TRUE(refused.first_time("missing.png"));
}

}  // namespace
