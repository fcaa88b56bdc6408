// Where a line may end (ok_break scores a position), where it does end
// (next_line) and the space between two stacked lines (get_leading).
#include <cstring>

#include "destinations/generic/engine/escape_reader.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/escape_codes.h"

namespace {
constexpr int32_t kForbidden = -1;
constexpr int32_t kWeak = 1;
constexpr int32_t kHardSpace = 3;
constexpr int32_t kBlank = 5;
constexpr int32_t kBeforeOpening = 7;
constexpr int32_t kWrapPoint = 100;
constexpr int32_t kLineEnd = 1000;
constexpr int32_t kEscapeLookBack = 19;
constexpr int32_t kWholeTried = 256;  // bytes of plain text measured whole before its breaks are weighed
constexpr int32_t kPlainLook = 2048;  // bytes looked through for commands before a line is broken

// The classes of the C locale (the program sets no other), without a call
// for each of the many positions a line's breaks are scored at.
constexpr bool punct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
bool opening(char c) { return c == '(' || c == '[' || c == '{'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool lower(char c) { return c >= 'a' && c <= 'z'; }

// The bytes of an escape command's number, reference or letter.
bool command_byte(char c) {
  return digit(c) || c == ':' || (c >= 'A' && c <= 'F') || c == 'I' || c == 'S' || c == '-' || c == '.';
}

bool inside_command(const char* t, int32_t p) {
  for (int32_t k = 1; k <= kEscapeLookBack && p - k >= 0; ++k) {
    const char c = t[p - k];
    if (c == esc::introducer) return true;
    if (!command_byte(c)) return false;
  }
  return false;
}

bool hard_space_at(const char* t, int32_t q, int32_t n) {
  return q + 1 < n && t[q] == esc::introducer && t[q + 1] == esc::hard_space;
}

bool weak_break(const char* t, int32_t p) {
  const char c = t[p];
  const char prev = p > 0 ? t[p - 1] : 0;
  if (p > 0 && punct(prev) && !opening(prev) && !digit(c) && !punct(c) &&
      (std::strchr("'\"$+-", prev) == nullptr || c == ' '))
    return true;
  if (opening(c) && (p == 0 || !opening(prev))) return true;
  return upper(c) && (p == 0 || lower(prev));
}

int32_t skip_blanks(const char* t, int32_t q, int32_t n) {
  while (q < n && t[q] == ' ') ++q;
  return q;
}
}  // namespace

int32_t ok_break(PageGlobals* g, const char* t, int32_t p, int32_t n, int32_t* skip, int32_t* caller_flags) {
  int32_t dummy = 0;
  int32_t& f = caller_flags ? *caller_flags : dummy;
  f &= ~lineflag::line_broken;
  if (skip) *skip = 0;
  if (p >= n) return kLineEnd;
  if (t[p] != esc::introducer && inside_command(t, p)) return kForbidden;
  int32_t base = 0;
  int32_t q = p;
  if (!(f & lineflag::no_skip)) {
    const auto u = static_cast<unsigned char>(t[p]);
    if (u >= 0x80 && u < 0xC0) return kForbidden;  // inside a character
    if (u >= 0xC0 || weak_break(t, p)) base = kWeak;
    while (hard_space_at(t, q, n)) q += 2;
    if (q > p) base = kHardSpace;
    // A blank breaks unless it stands beside a dash; most positions hold none.
    const bool blank = q < n && t[q] == ' ';
    const bool dash_follows = blank && q + 2 < n && punct(t[q + 1]) && t[q + 2] == ' ';
    const bool dash_before = blank && q >= 2 && t[q - 1] == ' ' && punct(t[q - 2]);
    if (blank && !dash_follows && !dash_before) {
      const int32_t r = skip_blanks(t, q, n);
      if (skip) *skip = r - p;
      if (f & lineflag::bit2) return kBlank;
      return base + (r < n && opening(t[r]) ? kBeforeOpening : kBlank);
    }
  }
  if (q + 1 < n && t[q] == esc::introducer) {
    const EscapeCommand c = read_escape(t + q, t + n);
    if (c.ok && !c.has_number && c.command == 'w') {
      if (skip) *skip = skip_blanks(t, q + 2, n) - p;
      return kWrapPoint;
    }
    if (c.ok && c.command == esc::line_break) {
      int32_t length = 0, hard = 0, flags = piece::single;
      const char* text = nullptr;
      ImageRecord* image = nullptr;
      const char* after = get_piece(g, t + q, t + n, &length, &hard, &flags, &text, &image);
      if (flags & piece::line_break) f |= lineflag::line_broken;
      if (skip) *skip = skip_blanks(t, static_cast<int32_t>(after - t), n) - p;
      return kLineEnd;
    }
  }
  if (skip) *skip = q - p;
  return base;
}

namespace {
// Whether plain text breaks at a blank at p: not at one beside a dash.
inline bool breaking_blank(const char* t, int32_t p, int32_t n) {
  if (t[p] != ' ') return false;
  const bool dash_follows = p + 2 < n && punct(t[p + 1]) && t[p + 2] == ' ';
  const bool dash_before = p >= 2 && t[p - 1] == ' ' && punct(t[p - 2]);
  return !dash_follows && !dash_before;
}

// ok_break's score in a plain text (no command, no special character, so no
// hard space), where it needs none of the checks for commands: the same
// scores, cheaply enough for every position of every cell. `f` are the caller
// flags, the line-broken flag cleared.
inline int32_t plain_score(const char* t, int32_t p, int32_t n, int32_t f, int32_t* skip) {
  *skip = 0;
  if (p >= n) return kLineEnd;
  if (f & lineflag::no_skip) return 0;
  const auto u = static_cast<unsigned char>(t[p]);
  if (u >= 0x80 && u < 0xC0) return kForbidden;  // inside a character
  const int32_t base = u >= 0xC0 || weak_break(t, p) ? kWeak : 0;
  if (!breaking_blank(t, p, n)) return base;
  const int32_t r = skip_blanks(t, p, n);
  *skip = r - p;
  if (f & lineflag::bit2) return kBlank;
  return base + (r < n && opening(t[r]) ? kBeforeOpening : kBlank);
}

// The extent of the range last measured in plain text, which the line's end
// asks for again (a line's last word starts the line).
struct LastExtent {
  int32_t from = -1, to = -1, indent = 0;
  LineExtent extent{0, 0, 0};
};

struct Breaker {
  PageGlobals* g;
  const char* t;
  int32_t n;
  AttributeItem* record;
  int32_t indent;
  bool failed_once = false;
  int32_t plain_end = 0;  // t[0, plain_end) holds no command and no special character
  int32_t reach = 0;      // the furthest position measured
  bool all_plain = false;  // the whole text is plain: nothing but measuring changes the globals
  LastExtent last{};

  // The extent of t[from, to) with the hanging indent as it stands for this line.
  LineExtent measure(int32_t from, int32_t to, int32_t* flags) {
    LineExtent e{0, 0, 0};
    const int32_t saved = g->measure_indent;
    g->measure_indent = from == 0 ? indent : 0;
    while (plain_end < to && static_cast<unsigned char>(t[plain_end]) > esc::special_4) ++plain_end;
    if (to > reach) reach = to;
    const bool plain = plain_end >= to;
    if (all_plain && from == last.from && to == last.to && g->measure_indent == last.indent) {
      // Plain text measures the same again and leaves nothing behind but the text flag.
      if (to > from && flags) *flags |= lineflag::text;
      g->pending_x = g->pending_y = 0;
      g->measure_indent = saved;
      return last.extent;
    }
    const Status s = plain ? measure_plain(g, t + from, to - from, record, &e, flags)
                           : measure_line(g, t + from, to - from, record, &e, flags);
    if (failed(s)) failed_once = true;
    if (all_plain && !failed(s)) last = {from, to, g->measure_indent, e};
    g->measure_indent = saved;
    return e;
  }
};
}  // namespace

namespace {
// The break chosen for a line and what was measured there: the line's own
// extent and flags when `measured`.
struct Choice {
  int32_t at = -1, skip = 0, score = 0, flags = 0;
  LineExtent extent{0, 0, 0};
  int32_t measured_flags = 0;
  bool measured = false;
  int32_t min_width = 0;  // the widest stretch between two blank breaks
};

// Where the line starts: past its leading blanks and hard spaces.
int32_t skip_leading(const char* text, int32_t length, int32_t start, int32_t f) {
  if (f & lineflag::no_skip) return start;
  while (start < length && (text[start] == ' ' || hard_space_at(text, start, length)))
    start += text[start] == ' ' ? 1 : 2;
  return start;
}

// Plain text that fits whole ends the line at its end: the widths of plain
// text never shrink as it grows (sums of advances, rounded), so every break
// would fit and the text's end, the strongest, is chosen. Only the stretches
// between blank breaks are measured then (the line's narrowest width), as the
// scoring walk would; no position is scored for a break. A long text is tried
// whole only where the room has no bound: measuring the rest of a long
// paragraph again for each of its lines would cost more than the walk over
// one line's candidates.
bool fits_whole(Breaker& b, int32_t f, int32_t limit, int32_t fit, bool plain, int32_t looked, Choice* c) {
  const int32_t n = b.n;
  if (!plain || looked != n || (limit != 0 && n > kWholeTried)) return false;
  const int32_t whole_f = f & ~lineflag::line_broken;
  int32_t whole_flags = whole_f;
  const LineExtent whole = b.measure(0, n, &whole_flags);
  const bool fits = !b.failed_once && whole.width <= fit;
  b.failed_once = false;  // a failure is the walk's to find, where it measures that far
  if (!fits) return false;
  for (int32_t i = 0, last = 0; i <= n; ++i) {
    if (i < n && ((f & lineflag::no_skip) || !breaking_blank(b.t, i, n))) continue;
    int32_t ignored = 0;
    const LineExtent stretch = b.measure(last < i ? last : i, i, &ignored);
    if (stretch.width > c->min_width) c->min_width = stretch.width;
    last = i + (i < n ? skip_blanks(b.t, i, n) - i : 0);
  }
  *c = Choice{n, 0, kLineEnd, whole_f, whole, whole_flags, true, c->min_width};
  return true;
}

// The scoring walk: every position is scored as a break, and the strongest
// that fits is kept; the walk ends at the line's end or at the first blank
// break that does not fit. False when the walk came near the end of the bytes
// looked at for commands: the line is walked again on the general path.
bool score_walk(PageGlobals* g, Breaker& b, int32_t f, int32_t fit, bool plain, int32_t looked, Choice* c) {
  const int32_t n = b.n;
  int32_t best = kWeak;
  for (int32_t i = 0, last = 0; i <= n; ++i) {
    if (plain && looked < n && i + 2 >= looked) return false;
    int32_t flags = plain ? f & ~lineflag::line_broken : f, skip = 0;
    const int32_t score = plain ? plain_score(b.t, i, n, flags, &skip) : ok_break(g, b.t, i, n, &skip, &flags);
    if (flags & lineflag::line_broken) b.indent = 0;
    if (score > 4) {
      int32_t ignored = 0;
      const LineExtent stretch = b.measure(last < i ? last : i, i, &ignored);
      if (stretch.width > c->min_width) c->min_width = stretch.width;
      last = i + skip;
    }
    if (score < kWeak || score < best || (i == 0 && score < kLineEnd)) continue;
    int32_t measured_flags = flags;
    const LineExtent e = b.measure(0, i, &measured_flags);
    if (e.width <= fit) {
      best = score;
      *c = Choice{i, skip, score, flags, e, measured_flags, true, c->min_width};
      if (score >= kLineEnd) break;
    } else if (score > 4) {
      break;
    }
  }
  return true;
}

// The break of the line: the whole text when it fits, else the walk's.
Choice choose_break(PageGlobals* g, Breaker& b, int32_t f, int32_t limit, bool plain, int32_t looked) {
  const int32_t fit = limit == 0 ? kMaxUnits : limit;
  for (;;) {
    Choice c{};
    c.flags = c.measured_flags = f;
    b.failed_once = false;
    if (fits_whole(b, f, limit, fit, plain, looked, &c) || score_walk(g, b, f, fit, plain, looked, &c)) return c;
    plain = b.all_plain = false;  // beyond what was looked at
  }
}

// No break fits: the line is cut after the last character that does, never
// inside a command or a character.
int32_t forced_cut(PageGlobals* g, Breaker& b, int32_t f, int32_t fit) {
  const int32_t n = b.n;
  int32_t k = 1;
  for (; k <= n; ++k) {
    int32_t flags = f;
    if (k < n && ok_break(g, b.t, k, n, nullptr, &flags) == kForbidden) continue;
    int32_t ignored = 0;
    if (b.measure(0, k, &ignored).width > fit) break;
  }
  if (k > n) return n;
  int32_t j = k - 1;
  while (j > 0) {
    int32_t flags = f;
    if (ok_break(g, b.t, j, n, nullptr, &flags) != kForbidden) break;
    --j;
  }
  return j > 0 ? j : k;
}

// The line's box: its extent, at least the style's font high and deep.
void fill_box(PageGlobals* g, AttributeItem* record, const LineExtent& e, int32_t min_width, LineBox* box) {
  FontData* font = nullptr;
  set_style_(g, record, &font, nullptr, nullptr);
  std::memset(box, 0, sizeof *box);
  box->w[lbox::width] = e.width;
  box->w[lbox::min_width] = min_width > 0 ? min_width : e.width;
  box->w[lbox::ascent] = font && font->ascent > e.ascent ? font->ascent : e.ascent;
  box->w[lbox::depth] = font && font->descent > e.depth ? font->descent : e.depth;
  box->w[lbox::first_baseline] = box->w[lbox::last_baseline] = box->w[lbox::ascent];
}
}  // namespace

int32_t next_line(PageGlobals* g, const char* text, int32_t length, int32_t limit, AttributeItem* record,
                  int32_t* position, int32_t* leading_skip, LineBox* box, int32_t* caller_flags) {
  const int32_t f = caller_flags ? *caller_flags : 0;
  const int32_t lead = skip_leading(text, length, *position, f) - *position;
  if (leading_skip) *leading_skip = lead;
  Breaker b{g, text + *position + lead, length - *position - lead, record, g->measure_indent};
  // Whether the text is plain is asked of its first bytes only, so that the
  // lines of a long paragraph do not each look through the rest of it; a
  // walk that comes near the end of the bytes looked at starts again on the
  // general path, which gives plain text the same breaks.
  const int32_t looked = b.n < kPlainLook ? b.n : kPlainLook;
  const bool plain = plain_text(b.t, looked);
  b.all_plain = plain;  // what is measured lies in the bytes looked at, or the walk starts again
  if (plain) b.plain_end = looked;  // known already: measuring need not look again
  Choice c = choose_break(g, b, f, limit, plain, looked);
  if (c.at < 0 && b.n > 0)
    c = Choice{forced_cut(g, b, f, limit == 0 ? kMaxUnits : limit), 0, 0, c.flags, {0, 0, 0}, f, false, c.min_width};
  if (c.at < 0) c.at = 0;
  // Plain text leaves nothing behind in the page globals, so the extent found
  // at the break is the line's; text with commands is measured once more, so
  // that what its commands set is that of the line.
  if (b.plain_end < b.reach) c.measured = false;
  int32_t final_flags = c.measured ? c.measured_flags : c.flags;
  const LineExtent e = c.measured ? c.extent : b.measure(0, c.at, &final_flags);
  fill_box(g, record, e, c.min_width, box);
  *position += lead + c.at + c.skip;
  if (caller_flags) *caller_flags = final_flags;
  const bool weak = (f & lineflag::negate_weak) && c.score <= 4;
  if (weak || b.failed_once) return c.at == 0 ? -kMaxUnits : -c.at;
  return c.at;
}

int32_t get_leading(const FontData* font, const LineBox* a, const LineBox* b) {
  const int32_t af = a->w[lbox::flags], bf = b->w[lbox::flags];
  if ((af & lboxflag::no_leading) && !(af & lboxflag::keep_leading)) return 0;
  if ((bf & lboxflag::no_leading) && !(af & lboxflag::keep_leading)) return 0;
  int32_t bottom = a->w[lbox::ascent] + a->w[lbox::depth] - a->w[lbox::last_baseline];
  int32_t top = b->w[lbox::first_baseline];
  if ((af & lboxflag::clamp_bottom) && (bf & lboxflag::clamp_top)) {
    if (!(af & lboxflag::compute_leading)) return font->line_height / 2;
    if (top > font->ascent) top = font->ascent;
  } else if (af & lboxflag::clamp_bottom) {
    if (bottom > font->descent) bottom = font->descent;
  } else if (bf & lboxflag::clamp_top) {
    if (top > font->ascent) top = font->ascent;
  }
  if (a->w[lbox::width] == 0 || b->w[lbox::width] == 0) return 0;
  if (bottom < 0) bottom = font->descent;
  if (top < 0) top = font->ascent;
  int32_t leading = font->line_height - bottom - top;
  if (leading % 2) leading -= 1;
  return leading < 0 ? 0 : leading;
}
