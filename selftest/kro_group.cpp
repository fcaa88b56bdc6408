// The kro group: the host's window environment and a printer easel, driven
// directly. `hello` greets, `prtinfo` reports the easel's device, `prt` draws
// frames and a wrapped, justified paragraph on a printed page.
#include <cmath>
#include <cstring>
#include <string_view>

#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/graphics/printer_easel.h"
#include "host/graphics/window_env.h"
#include "selftest/groups.h"
#include "selftest/kro_boxes.h"
#include "selftest/say.h"

namespace {
constexpr size_t kGroupLength = 3;  // "kro"
constexpr int32_t kCurrentTask = 0;
constexpr int32_t kFieldWidth = 35;
constexpr int32_t kTextMargin = 12;
constexpr double kMmPerInch = 25.4;

constexpr std::string_view kSample =
    "The printer easel takes this paragraph to show how text is set in a box. Each line holds as many words as "
    "fit its width, and the lines are spaced one and a fifth of the font's height apart. Justified lines end "
    "at the box's right edge, their extra space shared over the blanks. A line of a single long word is set as "
    "it is.";

// The status field of the pane: its width, then its text blank-padded.
struct StatusField {
  // The width also bounds the filling in set_field, so it must not exceed the size of `text`.
  int32_t width = kFieldWidth;
  char text[kFieldWidth];
};

void set_field(StatusField* field, const char* text) {
  // Longer text is cut and no terminator is written; readers must use the width. "Initializing
  // print data" has 23 characters and is followed by 12 blanks.
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(field->width));
  std::memset(field->text, ' ', static_cast<size_t>(field->width));
  std::memcpy(field->text, text, n);
}

// What a case took from the host, released in reverse order whatever path
// the case ends on.
struct Taken {
  // The members are filled as the steps succeed, so an early return leaves the later ones null.
  // Pass this by reference: a copy would release the same things a second time.
  WindowEnvironment* env = nullptr;
  HostWindow* window = nullptr;
  WindowPane* pane = nullptr;
  PrinterDevice* easel = nullptr;
  DeviceFont* font = nullptr;
  bool release_printer = false;

  ~Taken() {
    // The easel and its font go first and the environment they were made from goes last. The easel
    // calls are skipped without an easel; the pane, window and environment calls are made in any
    // case.
    if (easel) {
      yugdfrf(easel, font);
      host_easel_end(easel);
    }
    xufrpan(pane);
    xufrwnd(window);
    if (release_printer) yurfclr(0);
    xurclos(env);
  }
};

// The environment, a window and its pane; false after the failing step's line.
bool open_window(Taken& t, uint32_t flags, int32_t kind, const char* title, std::initializer_list<int32_t> layout) {
  // The window is made from the environment and the pane from the window, so the order is fixed.
  // What was obtained before a failure stays in `t` for its destructor.
  if (failed(xuropen(kCurrentTask, 1, &t.env))) {
    say("Unable to open xu!");
    return false;
  }
  if (failed(yurgwnd(t.env, flags, kind, title, &t.window))) {
    say("Unable to get window.");
    return false;
  }
  int32_t k = 0;
  // The layout is filled in before the pane is requested from the window.
  for (int32_t v : layout) t.window->layout[k++] = v;
  if (failed(xugtpan(t.window, &t.pane, 1, 1, 999, 999))) {
    say("Unable to get pane.");
    return false;
  }
  return true;
}

Status hello(const CaseCall&) {
  say("Hello, world!");
  return 0;
}

Status prtinfo(const CaseCall&) {
  Taken t;
  if (!open_window(t, 0x40088002u, 0, "Printer Information", {3, 78, 40})) return -1;
  if (failed(yuggpre(&t.easel, 300, 300, 1800, 3000, 0, t.env))) {
    say("Unable to get printer easel.");
    return -1;
  }
  EaselDeviceBlock b{};
  const Status s = yuggpdb(t.easel, &b);
  // The status is logged before it is tested, so a failed query still leaves its code in the log;
  // the case then ends with 0.
  say("gpdb rc=%x", static_cast<unsigned>(s));
  if (failed(s)) return 0;
  // The precision limits the name to 8 characters, so it needs no terminator.
  say("device name = %.8s", b.name);
  say("rows=%d, cols=%d, xpix_mm=%g, ypix_mm=%g", b.rows, b.columns, b.ppmm_x, b.ppmm_y);
  say("dbi=%gx%g; colors=%d", b.ppmm_x * kMmPerInch, b.ppmm_y * kMmPerInch, b.colours);
  return 0;
}

// The option text, read from the front while its characters are there.
struct Options {
  // A view into the case name, which must outlive it. Words are matched at the front alone, so
  // they count just in the order of the usage line: after "nszfew" the "few" stays in front and
  // hides any "jus" or "fnt" behind it.
  std::string_view rest;
  bool take(std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  // A word and the character after it; 0 when they are not both there.
  char take_with(std::string_view word) {
    // "jusc" gives 'c' and removes four characters. The character is not checked: "jusfntr" gives
    // 'f' and leaves "ntr", so no font is chosen.
    if (rest.size() <= word.size() || !rest.starts_with(word)) return 0;
    const char c = rest[word.size()];
    rest.remove_prefix(word.size() + 1);
    return c;
  }
};

// One digit has to cover ten sizes, so '0' stands for 10; any character that is not a digit gives
// 1.
int32_t font_size(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  return c == '0' ? 10 : 1;
}

constexpr int32_t kNormalWeight = 4;
constexpr int32_t kTenthsPerPoint = 10;

// The font the option asks for, selected; its failures are logged only.
void choose_font(Taken& t, char c) {
  FontDescription request{};
  if (c == 'r') {
    if (failed(yugdfns(t.easel, t.window, 0, &request, 5))) say("ERROR: bad rc from xugdfns");
  } else {
    // The description counts in tenths of a point: '9' becomes 90 and '0' becomes 100.
    request.words[fontword::size] = font_size(c) * kTenthsPerPoint;
    request.words[fontword::weight] = kNormalWeight;
    request.words[fontword::style] = 1;
    request.words[fontword::width] = 2;
    request.words[fontword::family] = kStandardFamily;
  }
  // The font is kept in `t` so that the destructor can hand it back with the easel. If this fails,
  // no font is selected and printing goes on.
  if (failed(yugdgtf(t.easel, &request, &t.font))) {
    say("ERROR: bad rc from xugdgtf");
    return;
  }
  if (failed(yugfont(t.easel, t.font))) say("ERROR: bad rc from xugfont");
}

// Rounds to the nearest whole number: 11.811 dots per mm make 299.9994, which plain truncation
// would turn into 299.
int32_t dpi(double ppmm) { return static_cast<int32_t>(ppmm * kMmPerInch + 0.5); }

// Reports the easel; false when it cannot be described.
bool report_easel(PrinterDevice* easel, EaselInfo* info) {
  EaselDeviceBlock b{};
  if (failed(yuginfo(easel, info)) || failed(yuggpdb(easel, &b))) {
    say("Unable to get printer info.");
    return false;
  }
  say("device name = %.8s", b.name);
  say("xpix_mm=%g, ypix_mm=%g", b.ppmm_x, b.ppmm_y);
  say("%dx%d dpi; %d colors", dpi(b.ppmm_x), dpi(b.ppmm_y), b.colours);
  // The division is done in floating point to keep fractions: 2550 dots at 300 per inch are 8.5
  // inches.
  say("Total size = %dx%d (x%d) (%gx%g inches)", info->width, info->height, info->depth,
      static_cast<double>(info->width) / dpi(b.ppmm_x), static_cast<double>(info->height) / dpi(b.ppmm_y));
  return true;
}

// The same pair of frames is drawn with lines at the top and with rectangles at the bottom.
// Results are not looked at, so one failed frame does not stop the rest of the page.
void draw_page(PrinterDevice* easel, const EaselInfo& info, char just, int32_t options) {
  const int32_t w = info.width, h = info.height;
  box_of_lines(easel, 10, 0, 0, w - 10, 90);
  box_of_lines(easel, 10, 30, 150, w - 30, 250);
  // The right side starts at w - 10 and has size 9, so it ends at w - 1.
  box_of_rects(easel, 10, 0, h - 100, w - 10, h - 10);
  box_of_rects(easel, 10, 30, h - 250, w - 30, h - 150);
  EaselState state{};
  // The font is read back from the easel, so the text is measured with whatever is selected now,
  // also when choose_font failed or was not called. This must therefore follow the font choice.
  yugstat(easel, &state);
  box_of_text(easel, state.font, kSample, kTextMargin, just, 10, 10, w - 10, 90, options);
  box_of_rects(easel, 10, 30, 1000, w - 30, 2000);
  box_of_text(easel, state.font, kSample, kTextMargin, just, 40, 1010, w - 30, 2000, options);
}

Status prt(std::string_view option_text) {
  say("kroprt print-test: \n  kroprt[not][pre][few][nsz][jus{f|l|c|r}][fnt{r|0-9}]");
  Taken t;
  if (!open_window(t, 0x40088000u, 7, "Hard-Copy Output Status", {10, 3, 5, 8, 40})) return -1;
  Options o{option_text};
  const bool nothing = o.take("not");
  // Set before the first step that can return, so the destructor calls yurfclr on those paths too.
  t.release_printer = nothing;
  if (!nothing) {
    StatusField field;
    set_field(&field, "Initializing print data");
    xugtfld(t.pane, field.text, field.width, 3, 2, 84, 7);
  }
  if (failed(xuiwnd(t.window))) say("Unable to xuiwnd.");
  const int32_t flags = o.take("pre") ? easel_flag::preview : 0;
  int32_t options = 0;
  if (o.take("few")) options |= kro_opt::few;
  if (o.take("nsz")) options |= kro_opt::no_size_check;
  if (failed(yuggpre(&t.easel, -1, -1, -1, -1, flags, t.env))) {
    say("Unable to get printer easel.");
    return 0;
  }
  // With "not" the easel is opened and released again without a report or a drawing.
  if (nothing) return 0;
  const char jus = o.take_with("jus");
  EaselInfo info{};
  if (!report_easel(t.easel, &info)) return -1;
  // The option is read after "jus" because it follows it in the text, and the font is selected
  // before draw_page asks the easel for it.
  if (const char f = o.take_with("fnt")) choose_font(t, f);
  draw_page(t.easel, info, jus ? jus : 'l', options);
  return 0;
}
}  // namespace

Status yoltkro(const CaseCall& call) {
  // The name must begin with the group name, already lower-cased; substr throws if it has fewer
  // than three characters.
  const std::string_view rest = call.name.substr(kGroupLength);
  if (rest == "hello") return hello(call);
  if (rest == "prtinfo") return prtinfo(call);
  // "prtinfo" has to be tested first, or its "info" would be read here as print options.
  if (rest.starts_with("prt")) return prt(rest.substr(3));
  say("NOTE: There *is* no kro%.*s test.\n      (But there are *other* kro tests.)", static_cast<int>(rest.size()),
      rest.data());
  return 0;
}
