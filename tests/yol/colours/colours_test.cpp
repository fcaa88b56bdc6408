/*
 * Checks the lookup of colours by name: a name and a record stating the wanted colour space go in,
 * and the matched form of name and the converted components come out. The fixture gives each of
 * its tests its own session, and most of them go through two helpers, one that asks and one that
 * compares. Table-driven cases cover parsing and conversion. Later tests call the converters
 * directly, then change what the lookup depends on: the attached graphics device, the registry and
 * the current task. The last test needs no session, because it exercises only the table search and
 * the hex reader.
 */
#include "yol/colours/colours.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/graphics/graphics.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

constexpr double kTolerance = 1e-9;
constexpr double kAny = -1;  // a component not checked

// A session, with QUVUSER and QUVHELP in fresh temporary directories.
class Colours : public ::testing::Test {
 protected:
  // The temporary libraries are a member, so they exist before the session begins and go only
  // after TearDown has ended it.
  void SetUp() override {
    session_ = host_session_begin("T");
  }
  // The count is read after the session has ended, so a registry key left open by a lookup or by
  // the test itself fails here.
  void TearDown() override {
    host_session_end(session_);
    EXPECT_EQ(host_registry_open_keys(), 0);
  }

  static ColourRecord ask(const std::string& name, int32_t type, int32_t* form, double black_generation = 1.0) {
    // The components start at -1, outside the range of the expected values, so one that ggcolor
    // did not write cannot pass for a result.
    ColourRecord r{type, black_generation, {-1, -1, -1, -1}};
    *form = ggcolor(name.data(), size32(name.size()), &r, 0);
    EXPECT_EQ(r.type, type) << name;  // the caller's type stays
    return r;
  }
  // Compares by position: a kAny entry is skipped but still advances the index, and a list shorter
  // than four leaves the remaining components unchecked. The index has no bounds check, so a list
  // must not hold more than four values.
  static void expect_components(const ColourRecord& r, std::initializer_list<double> want, const std::string& what) {
    int i = 0;
    for (double w : want) {
      if (w != kAny) {
        EXPECT_NEAR(r.c[i], w, kTolerance) << what << " component " << i;
      }
      ++i;
    }
  }

  testing_support::TempLibraries libraries_{"colours"};
  Session* session_ = nullptr;
};

// The cases fix the order in which forms are tried as well as their syntax. H0B43FFF splits into
// hue 0B4 (180), lightness 3F (63) and saturation FF; hue 180 is the usual 60, yellow, so red and
// green come to 2 * 63 / 255 = 0.494 and blue to 0. H0783FF is one digit short and matches
// nothing. An unmatched name still fills the record, with middle gray.
TEST_F(Colours, RecognisesEachFormOfName) {
  // The digits of GRAY80 are hexadecimal, so the level is 128 of 255, not 80 percent.
  const double g128 = 128 / 255.0, g79 = 79 / 255.0;
  struct Case {
    const char* name;
    int32_t form;
    double r, g, b;
  };
  // Expected RGB computed independently (HLS values with Python's colorsys,
  // turning this library's hue h into the usual one as (h + 240) mod 360).
  const Case cases[] = {
      {"CXFF0000", colour_form::cx, 1, 0, 0},
      {"cxff0000", colour_form::cx, 1, 0, 0},
      {"CXFF00ZZ", colour_form::none, 0.5, 0.5, 0.5},  // no other form is tried
      {"#00FF00", colour_form::hash, 0, 1, 0},
      {"GRAY80", colour_form::gray, g128, g128, g128},
      {"GREY80XYZ", colour_form::gray, g128, g128, g128},
      {"GRAY8", colour_form::cns, 0.5, 0.5, 0.5},  // the saturation word GRAY
      {"GRAYBLUE", colour_form::none, 0.5, 0.5, 0.5},
      {"GRAY BLUE", colour_form::cns, 0.5, 0.5, 0.5},
      {"GRAYISH BLUE", colour_form::cns, 0.375, 0.375, 0.625},
      {"H0783FF", colour_form::none, 0.5, 0.5, 0.5},
      {"H0B43FFF", colour_form::hls, 0.49411764705882344, 0.49411764705882355, 0},
      {"FF00FF00", colour_form::cmyk, 0, 1, 0},
      {"V078FF80", colour_form::hsv, 0, g128, 0},
      {"CHARCOAL", colour_form::basic, g79, g79, g79},
      {"charcoa", colour_form::basic, g79, g79, g79},
      {"LTGRAY", colour_form::basic, 192 / 255.0, 192 / 255.0, 192 / 255.0},
      {"DMRED", colour_form::display_manager, 1, 0, 0},  // no device: the basic RED
      {"SYSBACK", colour_form::display_manager, 1, 1, 1},
      {"dark grayish blue", colour_form::cns, 0.2775, 0.2775, 0.4625},
      {"dark-grayish-blue", colour_form::cns, 0.2775, 0.2775, 0.4625},
      {"light gray", colour_form::cns, 0.67, 0.67, 0.67},
      {"very dark red", colour_form::cns, 0.5, 0, 0},
      {"reddish orange", colour_form::cns, 1, 0.5, 0},
      {"bluish green", colour_form::cns, 0, 1, 0.5},
      {"blue green", colour_form::cns, 0, 1, 1},
      {"DARK", colour_form::none, 0.5, 0.5, 0.5},  // a lightness alone names no hue
      {"VIR", colour_form::vorpeld, 51 / 255.0, 7 / 255.0, 15 / 255.0},
      {"VI R", colour_form::vorpeld, 51 / 255.0, 7 / 255.0, 15 / 255.0},
      {"vi_r ", colour_form::vorpeld, 51 / 255.0, 7 / 255.0, 15 / 255.0},
      {"VI R X", colour_form::vorpeld, 51 / 255.0, 7 / 255.0, 15 / 255.0},  // a blank ends it
      {"GRRO", colour_form::vorpeld, 140 / 255.0, 103 / 255.0, 84 / 255.0},
      {"VPAB", colour_form::vorpeld, 174 / 255.0, 173 / 255.0, 217 / 255.0},
      {"VIRX", colour_form::none, 0.5, 0.5, 0.5},
      {"", colour_form::none, 0.5, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    int32_t form = -1;
    ColourRecord r = ask(c.name, colour_space::rgb, &form);
    EXPECT_EQ(form, c.form) << c.name;
    expect_components(r, {c.r, c.g, c.b}, c.name);
  }
}

// CX336699 shows black generation at work: RGB 0.2, 0.4, 0.6 gives CMY 0.8, 0.6, 0.4, whose common
// part is 0.4. Half of that, 0.2, becomes black and is taken from each of the other three. The
// hues also differ by space: blue is 0 in HLS but 240 in HSV.
TEST_F(Colours, ConvertsToTheAskedSpace) {
  struct Case {
    const char* name;
    int32_t type;
    double black_generation;
    double c0, c1, c2, c3;
  };
  const Case cases[] = {
      {"RED", colour_space::hls, 1, 120, 0.5, 1, kAny},
      {"BLUE", colour_space::hls, 1, 0, 0.5, 1, kAny},
      {"GREEN", colour_space::hls, 1, 240, 0.5, 1, kAny},
      {"H0B43FFF", colour_space::hls, 1, 180, 63 / 255.0, 1, kAny},  // its own space: as read
      {"V078FF80", colour_space::hsv2, 1, 120, 1, 128 / 255.0, kAny},
      {"BLUE", colour_space::hsv, 1, 240, 1, 1, kAny},
      {"GRAY8", colour_space::cmyk, 1, 0, 0, 0, 0.5},   // gray 0.5, all of it black
      {"GRAY8", colour_space::cmyk, 0, 0.5, 0.5, 0.5, 0},
      {"CX336699", colour_space::cmyk, 0.5, 0.8 - 0.2, 0.6 - 0.2, 0.4 - 0.2, 0.2},
      {"FF00FF00", colour_space::cmy, 1, 1, 0, 1, kAny},
      {"BLUE", colour_space::gray, 1, 0.1105, kAny, kAny, kAny},
      {"light gray", colour_space::gray, 1, 0.67, kAny, kAny, kAny},
      {"WHITE", colour_space::gray, 1, 1, kAny, kAny, kAny},
  };
  for (const auto& c : cases) {
    int32_t form = 0;
    ColourRecord r = ask(c.name, c.type, &form, c.black_generation);
    // Needed beside the components: GRAY8 is the same middle gray that an unknown name yields, so
    // its rows would pass even if the name were not recognised.
    EXPECT_NE(form, colour_form::none) << c.name;
    expect_components(r, {c.c0, c.c1, c.c2, c.c3}, c.name + std::string(" as ") + std::to_string(c.type));
  }

  int32_t form = 0;
  ColourRecord bytes = ask("CX336699", colour_space::rgb_bytes, &form);
  EXPECT_EQ(colour_bytes(bytes), (std::array<uint8_t, 3>{0x33, 0x66, 0x99}));
  // The leading word holds a pattern to show that getcolor writes only the three colour bytes
  // behind it.
  ColourBytes out{0x1122334455667788u, 0, 0, 0};
  EXPECT_EQ(getcolor("steel", 5, &out), colour_form::basic);
  EXPECT_EQ(out.word, 0x1122334455667788u);
  const std::array<uint8_t, 3> steel = {out.red, out.green, out.blue};
  EXPECT_EQ(steel, (std::array<uint8_t, 3>{56, 131, 168}));
  // Unlike ggcolor, which answers an unknown name with middle gray, getcolor leaves the caller's
  // bytes alone when nothing matches.
  ColourBytes untouched{0, 7, 7, 7};
  EXPECT_EQ(getcolor("NOCOLOUR", 8, &untouched), colour_form::none);
  EXPECT_EQ(untouched.red, 7);
}

// Each converter works in place and changes the record's type along with its components, which is
// why one record can be sent there and back.
TEST_F(Colours, ConversionsMatchIndependentValues) {
  // Expected values from Python's colorsys; HLS hues shifted to blue at 0.
  auto record = [](int32_t type, double a, double b, double c, double d = 0) {
    return ColourRecord{type, 1.0, {a, b, c, d}};
  };
  // The largest component is 0.75 and the smallest 0.25, so lightness and saturation are both 0.5.
  // The usual hue 210 is 330 here, since (330 + 240) mod 360 = 210.
  ColourRecord r = record(colour_space::rgb, 0.25, 0.5, 0.75);
  rgb2hls(&r);
  EXPECT_EQ(r.type, colour_space::hls);
  expect_components(r, {330, 0.5, 0.5}, "rgb2hls");
  hls2rgb(&r);
  EXPECT_EQ(r.type, colour_space::rgb);
  expect_components(r, {0.25, 0.5, 0.75}, "hls2rgb");

  r = record(colour_space::hls, 120, 0.75, 0.5);
  hls2rgb(&r);
  expect_components(r, {0.875, 0.625, 0.625}, "hls2rgb light");
  // With saturation 0 the hue has no effect and every component equals the lightness.
  r = record(colour_space::hls, 77, 0.3, 0);
  hls2rgb(&r);
  expect_components(r, {0.3, 0.3, 0.3}, "hls2rgb gray");

  r = record(colour_space::rgb, 0.25, 0.5, 0.75);
  rgb2hsv(&r);
  EXPECT_EQ(r.type, colour_space::hsv);
  expect_components(r, {210, 2 / 3.0, 0.75}, "rgb2hsv");
  hsv2rgb(&r);
  expect_components(r, {0.25, 0.5, 0.75}, "hsv2rgb");
  // A hue of 360 is not wrapped round to 0: the result is middle gray instead of red.
  r = record(colour_space::hsv, 360, 1, 1);
  hsv2rgb(&r);
  expect_components(r, {0.5, 0.5, 0.5}, "hsv2rgb past 359");

  // Black is added to each ink before inverting: 1 - (0.1 + 0.4) = 0.5 for red.
  r = record(colour_space::cmyk, 0.1, 0.2, 0.3, 0.4);
  cmyk2rgb(&r);
  expect_components(r, {0.5, 0.4, 0.3}, "cmyk2rgb");
  // The first sum, 0.7 + 0.5, exceeds full ink and is held at 1.
  r = record(colour_space::cmyk, 0.7, 0.2, 0.3, 0.5);
  cmyk2cmy(&r);
  EXPECT_EQ(r.type, colour_space::cmy);
  expect_components(r, {1, 0.7, 0.8}, "cmyk2cmy");

  r = record(colour_space::rgb, 1, 0, 0);
  rgb2gray(&r, nullptr, 0);
  EXPECT_EQ(r.type, colour_space::gray);
  EXPECT_NEAR(r.c[0], 0.3005, kTolerance);
}

TEST_F(Colours, DisplayManagerNamesAskTheActiveDevice) {
  // The device knows only colour number 2, which DMRED asks for, and answers in 16-bit levels that
  // are divided by 65535. For other numbers it reports failure, which sends DMBLUE to the basic
  // BLUE.
  GraphicsDevice device{[](void*, int32_t number, uint16_t rgb[3]) -> Status {
                          if (number != 2) return gfx_st::no_device;
                          rgb[0] = 65535;
                          rgb[1] = 0;
                          rgb[2] = 32768;
                          return 0;
                        },
                        nullptr};
  ASSERT_EQ(host_graphics_attach(host_current_context(), &device), 0);
  int32_t form = 0;
  expect_components(ask("DMRED", colour_space::rgb, &form), {1, 0, 32768 / 65535.0}, "DMRED");
  EXPECT_EQ(form, colour_form::display_manager);
  expect_components(ask("DMBLUE", colour_space::rgb, &form), {0, 0, 1}, "DMBLUE falls back");
  // Detached while the local device still exists; the same name then gives the basic red again.
  host_graphics_detach(host_current_context());
  expect_components(ask("DMRED", colour_space::rgb, &form), {1, 0, 0}, "DMRED without a device");
}

TEST_F(Colours, UserColoursComeFromTheActiveRegistryTable) {
  // ACTIVE names the subkey whose colours count. Both tables define rosy, with different values,
  // so the answer tells which table was read. The entries wordy (text, not binary) and short (two
  // bytes, not three) must not be taken as colours.
  ASSERT_EQ(host_registry_load_text("",
                                    "COLORNAMES\n"
                                    "ACTIVE = MINE\n"
                                    "COLORNAMES\\MINE\n"
                                    "rosy = x'FF8080'\n"
                                    "my_sky_color = x'87CEEB'\n"
                                    "red = x'010203'\n"
                                    "wordy = \"FF8080\"\n"
                                    "short = x'FF80'\n"
                                    "COLORNAMES\\OTHER\n"
                                    "rosy = x'000000'\n",
                                    nullptr),
            0);
  int32_t form = 0;
  expect_components(ask("rosy", colour_space::rgb, &form), {1, 128 / 255.0, 128 / 255.0}, "rosy");
  EXPECT_EQ(form, colour_form::user);
  ask("ROSY", colour_space::rgb, &form);  // by its alias, the upper-cased short name
  EXPECT_EQ(form, colour_form::user);
  ask("RED", colour_space::rgb, &form);  // a user colour before a basic one
  EXPECT_EQ(form, colour_form::user);
  for (const char* not_user : {"wordy", "short"}) {
    ask(not_user, colour_space::rgb, &form);
    EXPECT_EQ(form, colour_form::none) << not_user;
  }

  // A long name is remembered under its CX code, which then gives the user colour.
  ask("my_sky_color", colour_space::rgb, &form);
  EXPECT_EQ(form, colour_form::user);
  expect_components(ask("CX87CEEB", colour_space::rgb, &form), {0x87 / 255.0, 0xCE / 255.0, 0xEB / 255.0}, "alias");
  EXPECT_EQ(form, colour_form::user);

  // regcolor replaces the asked type with rgb_bytes, whereas ggcolor keeps the caller's type.
  ColourRecord r{colour_space::rgb, 0, {}};
  EXPECT_EQ(regcolor("Rosy", 4, &r), 1);
  EXPECT_EQ(r.type, colour_space::rgb_bytes);
  EXPECT_EQ(colour_bytes(r), (std::array<uint8_t, 3>{0xFF, 0x80, 0x80}));
  EXPECT_EQ(regcolor("wordy", 5, &r), 0);

  // The cache is the task's: another table is seen by a new task only.
  RegKey key = 0;
  ASSERT_EQ(xaaopen(nullptr, 0, "COLORNAMES", 10, &key), 0);
  ASSERT_EQ(xaasval(key, "ACTIVE", 6, reg_kind::text, "OTHER", 5), 0);
  // The key must be closed here, or the open-key count in TearDown fails.
  ASSERT_EQ(xaaclos(key), 0);
  expect_components(ask("rosy", colour_space::rgb, &form), {1, 128 / 255.0, 128 / 255.0}, "rosy, cached");
  Task* main_task = host_current_task();
  Task* task = host_task_begin(session_, "PROC");
  host_set_current_task(task);
  expect_components(ask("rosy", colour_space::rgb, &form), {0, 0, 0}, "rosy in a new task");
  ask("CX87CEEB", colour_space::rgb, &form);
  EXPECT_EQ(form, colour_form::cx);  // no alias in this task
  host_task_end(task);
  // The ended task was the current one, so the first task is put back before TearDown ends the
  // session.
  host_set_current_task(main_task);
}

TEST_F(Colours, NamesLongerThanEightyCharactersAreRefused) {
  std::string name = "DARK GRAYISH BLUE";
  // Padding with blanks to exactly the limit shows that the longest length is still accepted and
  // that trailing blanks do not change the match.
  name.resize(kLongestColourName, ' ');
  int32_t form = 0;
  ask(name, colour_space::rgb, &form);
  EXPECT_EQ(form, colour_form::cns);

  std::string log;
  host_log_capture(&log);
  name += ' ';
  // The nines reveal any write: a refused name leaves the record untouched, unlike an unknown one,
  // which gets middle gray.
  ColourRecord r{colour_space::rgb, 0, {9, 9, 9, 9}};
  EXPECT_EQ(ggcolor(name.data(), size32(name.size()), &r, 0), colour_form::none);
  EXPECT_EQ(regcolor(name.data(), size32(name.size()), &r), 0);
  host_log_capture(nullptr);
  EXPECT_EQ(r.c[0], 9);  // left as it was
  EXPECT_NE(log.find("WARNING: A colour name longer than 80 characters is not a colour"), std::string::npos) << log;
}

// A hit gives the entry's index, a miss gives -(place) - 1, so that a miss at place 0 differs from
// a hit there. E belongs at place 2, between D and F, and gives -3.
TEST(ColourTables, BinarySearchAnswersTheInsertionPlace) {
  const char table[] = "B  D  F  ";
  EXPECT_EQ(zlkupc2("D", 1, table, 3, 3, 3), 1);
  EXPECT_EQ(zlkupc2("A", 1, table, 3, 3, 3), -1);
  EXPECT_EQ(zlkupc2("E", 1, table, 3, 3, 3), -3);
  EXPECT_EQ(zlkupc2("G", 1, table, 3, 3, 3), -4);
  const char terminated[] = "AB\0\0CD\0\0";
  EXPECT_EQ(zlkupc2("CD", 2, terminated, 2, -1, 4), 1);
  // Three digits are read as 11 * 16 + 4 = 180. Lower-case digits are refused with -1, although
  // ggcolor itself accepts cxff0000.
  EXPECT_EQ(gdcvhex("0B4", 3), 180);
  EXPECT_EQ(gdcvhex("0b4", 3), -1);
}
}  // namespace
