/*
 * Draws frames and justified text on a printer easel through the host's yug calls. The two frame
 * routines stand alone; the text routine finds the inner area and the line pitch, then cuts,
 * measures and draws one line per turn. Font heights come from the font's description and are
 * checked by measuring unless the options say no. A frame stops at its first failed call, while
 * the text goes on and gathers the statuses by OR, so its result tells that something failed but
 * not which call.
 */
#include "selftest/kro_boxes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "host/graphics/draw_device.h"
#include "host/graphics/font_device.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "selftest/say.h"

namespace {
constexpr int32_t kFewCharacters = 20;
constexpr double kPitchFactor = 1.2;
constexpr double kHeightTolerance = 0.15;
constexpr double kTenthsPerInch = 722.7;  // tenths of a point

struct Metrics {
  int32_t ascent = 0, descent = 0, width = 0;
};

struct Box {
  int32_t left, top, width, height;
};

// The area inside the margin.
Box area_of(int32_t margin, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (margin == 0) return {x1, y1, x2 - x1, y2 - y1};
  return {x1 + margin, y1 + margin, x2 - x1 - 3 * margin, y2 - y1 - 3 * margin};
}

Metrics measure(PrinterDevice* easel, const DeviceFont* font, std::string_view text, Status* all) {
  Metrics m;
  *all |= yugdtxs(easel, font, text.data(), size32(text.size()), &m.ascent, &m.descent, &m.width);
  return m;
}

// The font's ascent and descent: what its description's size makes, checked
// by measuring a text of tall and deep letters unless the caller said not to.
Metrics font_metrics(PrinterDevice* easel, const DeviceFont* font, int32_t options, Status* all) {
  FontDescription d{};
  *all |= yugdqft(easel, font, &d);
  // Size 100 at 300 dots per inch gives 100 * 300 / 722.7 = 41.5, rounded to 42. A fifth, 8,
  // becomes the descent and the remaining 34 the ascent.
  const auto height = static_cast<int32_t>(d.words[fontword::size] * host_device_resolution(easel) / kTenthsPerInch + 0.5);
  Metrics m{height - height / 5, height / 5, 0};
  if (options & kro_opt::no_size_check) return m;
  static constexpr std::string_view kTall = "dpljHQ";
  const Metrics measured = measure(easel, font, kTall, all);
  const int32_t got = measured.ascent + measured.descent;
  // For a height of 42 the tolerance is 6.3, so a measured 36 to 48 is accepted and the
  // description's figures are kept.
  if (std::abs(got - height) > kHeightTolerance * height) {
    xebug("BUG: xugdqft's font size is markedly off; it claims a total font vertical size of %d but measuring "
          "\"%.*s\" yields %d instead.",
          height, static_cast<int>(kTall.size()), kTall.data(), got);
    say("\n");
    return measured;
  }
  return m;
}

// `end` is a length, so text[end] is the character after the prefix: "ab cd" breaks at 2 and at 5.
bool is_break(std::string_view text, size_t end) { return end == text.size() || text[end] == ' '; }

// The next line from `text`: the longest prefix ending before a blank (or at
// the end) that fits the width, else as many characters as fit, at least one.
size_t next_line(PrinterDevice* easel, const DeviceFont* font, std::string_view text, int32_t width, Status* all) {
  size_t best = 0;
  for (size_t end = 1; end <= text.size(); ++end) {
    if (!is_break(text, end)) continue;
    // A longer prefix is taken to be no narrower, so the search ends at the first one too wide.
    if (measure(easel, font, text.substr(0, end), all).width > width) break;
    best = end;
  }
  if (best > 0) return best;
  // Not even the first word fits, so the line is cut inside it.
  for (size_t end = 1; end <= text.size(); ++end) {
    if (measure(easel, font, text.substr(0, end), all).width > width) break;
    best = end;
  }
  // One character is taken even when it is too wide; with 0 the caller would not move forward in
  // the text.
  return std::max<size_t>(best, 1);
}

// A fully justified line: character by character, the extra space shared
// over the blanks so that the last character ends at the area's right edge.
Status draw_full(PrinterDevice* easel, const DeviceFont* font, std::string_view line, int32_t left, int32_t baseline,
                 int32_t extra) {
  const auto blanks = static_cast<int32_t>(std::count(line.begin(), line.end(), ' '));
  Status all = 0;
  int32_t advance = 0, seen = 0;
  for (char c : line) {
    // The share is worked out from the whole extra each time, so rounding does not add up: 10 over
    // 3 blanks gives 3, 6 and 10. Without blanks the line stays at the left.
    const int32_t share = blanks > 0 ? static_cast<int32_t>(int64_t{extra} * seen / blanks) : 0;
    all |= yugtext(easel, left + advance + share, baseline, &c, 1);
    advance += measure(easel, font, std::string_view(&c, 1), &all).width;
    if (c == ' ') ++seen;
  }
  return all;
}

// A negative extra moves a right or centred line out past the left edge: -10 gives left - 10 or
// left - 5.
int32_t line_x(char just, int32_t left, int32_t extra) {
  if (just == 'r') return left + extra;
  if (just == 'c') return left + extra / 2;
  return left;
}
}  // namespace

int32_t box_of_lines(PrinterDevice* easel, int32_t line_width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t style[4] = {line_width, 0, 3, 0};
  if (failed(yugstyl(easel, style))) return 1;
  // Width 10 gives 4 and width 5 gives 2. The offset is added to both corners, so the frame keeps
  // its size and moves right and down.
  const int32_t h = line_width / 2 - (line_width % 2 == 0 ? 1 : 0);
  const int32_t sides[4][4] = {{x1 + h, y1 + h, x2 + h, y1 + h},
                               {x2 + h, y1 + h, x2 + h, y2 + h},
                               {x2 + h, y2 + h, x1 + h, y2 + h},
                               {x1 + h, y2 + h, x1 + h, y1 + h}};
  for (const auto& s : sides)
    if (failed(yugline(easel, s[0], s[1], s[2], s[3]))) return 1;
  return 0;
}

int32_t box_of_rects(PrinterDevice* easel, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The sides overlap at the corners. With w 10, x1 0 and x2 590 the top runs from 0 with size
  // 599, and the right side from 590 with size 9; both end at 599.
  const int32_t rects[4][4] = {{x1, y1, x2 - x1 + w - 1, w - 1},
                               {x2, y1, w - 1, y2 - y1 + w - 1},
                               {x1, y2, x2 - x1 + w - 1, w - 1},
                               {x1, y1, w - 1, y2 - y1 + w - 1}};
  for (const auto& r : rects)
    if (failed(yugrect(easel, r[0], r[1], r[2], r[3], 1))) return 1;
  return 0;
}

Status box_of_text(PrinterDevice* easel, const DeviceFont* font, std::string_view text, int32_t margin, char just,
                   int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t options) {
  Status all = 0;
  Box a = area_of(margin, x1, y1, x2, y2);
  const Metrics fm = font_metrics(easel, font, options, &all);
  const auto pitch = static_cast<int32_t>((fm.ascent + fm.descent) * kPitchFactor);
  // No pitch or no room: nothing is drawn (and no line count is divided out).
  int32_t lines = pitch > 0 && a.height >= 0 ? a.height / pitch : -1;
  // Less than one pitch of room still gets one line, centred: height 44 with pitch 50 moves the
  // top up by 3.
  if (lines == 0) {
    lines = 1;
    a.top += (a.height - pitch) / 2;
  } else if (lines > 0) {
    // The height left over is split above and below: 954 with pitch 50 holds 19 lines, and the
    // remaining 4 lower the top by 2.
    a.top += a.height % pitch / 2;
  }
  int32_t top = a.top, baseline = INT_MIN;
  size_t pos = 0;
  for (int32_t n = 0; n < lines && pos < text.size(); ++n) {
    const std::string_view rest = text.substr(pos);
    size_t length = 0;
    Metrics m = fm;
    // These lines may cut a word, and their width is measured just for the justification; the
    // heights stay those of the font.
    if (options & kro_opt::few) {
      length = std::min<size_t>(kFewCharacters, rest.size());
      m.width = measure(easel, font, rest.substr(0, length), &all).width;
    } else {
      length = next_line(easel, font, rest, a.width, &all);
      m = measure(easel, font, rest.substr(0, length), &all);
    }
    const std::string_view line = rest.substr(0, length);
    // Baselines are a pitch apart unless the line's own ascent needs more room below the previous
    // descent. INT_MIN marks that no line is set yet.
    baseline = baseline == INT_MIN ? top + m.ascent : std::max(top + m.ascent, baseline + pitch);
    const int32_t extra = a.width - m.width;
    if (extra < 0) {
      xebug("Extra is less than zero.");
      say("\n");
    }
    if (just == 'f')
      all |= draw_full(easel, font, line, a.left, baseline, std::max(extra, 0));
    else
      all |= yugtext(easel, line_x(just, a.left, extra), baseline, line.data(), size32(line.size()));
    pos += length;
    // One blank at the break is dropped; a second one would begin the next line. Text left when
    // the lines run out is not drawn.
    if (pos < text.size() && text[pos] == ' ') ++pos;
    top = baseline + m.descent;
  }
  if (all != 0) say("Something failed in boxOfText");
  return all;
}
