// get_piece: one step through a formatted string. A piece is a run of text (or
// one special character) with the commands that attach to it, or one command
// that stands alone.
#include <cstring>
#include <optional>

#include "destinations/generic/engine/escape_reader.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "host/core/assert.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr char kPercentText[] = "%";
constexpr char kBlankText[] = " ";
// The special characters 1, 2 and 4 as the session's text (copyright,
// registered and trade mark signs of the symbol set).
constexpr const char* kSpecials[3] = {"\xC2\xA9", "\xC2\xAE", "\xE2\x84\xA2"};

bool is_special(char c) { return c == esc::special_1 || c == esc::special_2 || c == esc::special_4; }
bool is_stop(char c) { return is_special(c) || c == esc::introducer; }

const GenString& special_text(PageGlobals* g, char c) {
  const int32_t k = c == esc::special_1 ? 0 : c == esc::special_2 ? 1 : 2;
  GenString& s = g->specials[k];
  if (s.length == 0) {
    const auto n = static_cast<int32_t>(std::strlen(kSpecials[k]));
    append_gen_string(nullptr, g->pool, &s, kSpecials[k], n, kNoSplit, genflag::verbatim);
  }
  return s;
}

char escape_char(const PageGlobals* g) {
  return g->escapes && g->escapes->escape_char ? static_cast<char>(g->escapes->escape_char) : '^';
}

// The escape character as the text of a piece, or "%" when it is not printable.
const char* escape_or_percent(PageGlobals* g) {
  const char e = escape_char(g);
  if (!escape_printable(e)) return kPercentText;
  g->escape_text[0] = e;
  g->escape_text[1] = 0;
  return g->escape_text;
}

struct Out {
  int32_t* length;
  int32_t* hard;
  int32_t* flags;
  const char** text;
  ImageRecord** image;
  bool content = false;  // text or an earlier command
  void set_text(const char* t, int32_t n) {
    *text = t;
    *length = n;
    content = true;
  }
};

constexpr int32_t kPFlags[9] = {0, piece::symbol, piece::second, piece::third, piece::report_0x10,
                                piece::set_bit2, piece::clear_bit2, piece::leaders, piece::leader_end};

uint64_t reference_at(const EscapeCommand& c, const char* end) {
  uint64_t handle = 0;
  if (c.after >= end || *c.after != esc::reference_colon || end - (c.after + 1) < esc::kDigits) return 0;
  return get_encoded(c.after + 1, &handle) ? handle : 0;
}

enum class Step { next, end_before, end_after };

// An image or environment reference at the start of a piece; none when the
// command holds no reference.
std::optional<Step> reference_command(PageGlobals* g, const EscapeCommand& c, const char* end, Out& o,
                                      const char** at) {
  const uint64_t handle = reference_at(c, end);
  if (!handle && !(end - c.after >= 1 + esc::kDigits && *c.after == esc::reference_colon)) return std::nullopt;
  *at = c.after + 1 + esc::kDigits;
  o.content = true;
  if (c.command == esc::image) {
    *o.image = static_cast<ImageRecord*>(gen_ref_image(handle));
    return Step::next;
  }
  // A handle that finds nothing is skipped, never followed.
  AttributeItem* record = gen_ref_record(handle);
  if (record) {
    g->last_record = record;
    *o.flags |= piece::environment;
  }
  return Step::end_after;
}

// The commands without a number that stand for a character or a reference
// when they start a piece.
std::optional<Step> literal_command(PageGlobals* g, const char* p, const char* end, const EscapeCommand& c, Out& o,
                                    const char** at) {
  const char k = c.command;
  if (k == escape_char(g)) return o.set_text(p + 1, 1), Step::end_after;
  if (k == esc::introducer) return o.set_text(escape_or_percent(g), 1), Step::end_after;
  if (k == esc::percent) return o.set_text(p + 1, 1), Step::end_after;
  if (k == '<') {
    if (end - p < 3) return *at = end, Step::end_after;
    *at = p + 3;
    return o.set_text(p, 3), Step::end_after;
  }
  if (k == '>' || k == '@') return o.set_text(p, 2), Step::end_after;
  if (k == esc::image || k == esc::environment) return reference_command(g, c, end, o, at);
  return std::nullopt;
}

// The commands that mark the piece (its flags, hard spaces, a line break).
std::optional<Step> marking_command(PageGlobals* g, const EscapeCommand& c, Out& o) {
  switch (c.command) {
    case 'P':
      if (c.has_number && c.number >= 1 && c.number <= 8) *o.flags |= kPFlags[c.number];
      o.content = true;
      return Step::end_after;
    case esc::hard_space:
      if (c.has_number) return std::nullopt;
      ++*o.hard;
      o.content = true;
      return Step::next;
    case 'a': *o.flags |= piece::a; o.content = true; return Step::next;
    case 'h': *o.flags |= piece::h; o.content = true; return Step::next;
    case esc::mark: *o.flags |= piece::indent_here; o.content = true; return Step::next;
    case 'w': o.content = true; return Step::next;
    case esc::line_break:
      if (!c.has_number || c.number != -2) {
        *o.flags |= piece::line_break;
        if (c.has_number && c.number > 0) {
          double fraction = static_cast<double>(c.fraction);
          for (int32_t d = 0; d < c.fraction_digits; ++d) fraction /= 10;
          g->line_count = c.number + fraction;
        }
      }
      o.content = true;
      return Step::end_after;
    default: return std::nullopt;
  }
}

// The commands that only start a piece: raw text, a move, an indent mark.
std::optional<Step> starting_command(PageGlobals* g, const EscapeCommand& c, const char* end, bool start, Out& o,
                                     const char** at) {
  const char k = c.command;
  if (k != 'R' && k != 'x' && k != 'y' && k != 'z') return std::nullopt;
  if (!start) return Step::end_before;
  if (k == 'R') {
    if (c.has_number && c.number >= 0 && end - c.after >= c.number) {
      *o.flags |= piece::raw;
      *at = c.after + c.number;
      o.set_text(c.after, c.number);
      return Step::end_after;
    }
    *at = end;  // raw text that runs past the end ends the text
    return Step::end_after;
  }
  if (k == 'z') {
    *o.flags |= piece::indent_here;
    o.set_text(kBlankText, 1);
    return Step::end_after;
  }
  (k == 'x' ? g->pending_x : g->pending_y) += c.number;
  o.content = true;
  return Step::end_after;
}

// One command at p. `at` is where the piece goes on after it.
Step command(PageGlobals* g, const char* p, const char* end, Out& o, const char** at) {
  const EscapeCommand c = read_escape(p, end);
  // A number that cannot be read or a command past the end ends the piece
  // there; a piece that has nothing yet takes the rest, so a caller moves on.
  if (!c.ok) {
    if (!o.content) *at = end;
    return o.content ? Step::end_before : Step::end_after;
  }
  const bool start = !o.content;
  *at = c.after;
  if (!c.has_number && start)
    if (const std::optional<Step> s = literal_command(g, p, end, c, o, at)) return *s;
  if (const std::optional<Step> s = marking_command(g, c, o)) return *s;
  if (const std::optional<Step> s = starting_command(g, c, end, start, o, at)) return *s;
  if (!start) return Step::end_before;
  // Anything else: the escape character as text, and the rest is text.
  *at = p + 1;
  o.set_text(escape_or_percent(g), 1);
  return Step::end_after;
}
}  // namespace

const char* get_piece(PageGlobals* g, const char* start, const char* end, int32_t* length, int32_t* hard_spaces,
                      int32_t* flags, const char** text, ImageRecord** image) {
  YOL_ASSERT(g && length && hard_spaces && flags && text && image);
  const bool single = (*flags & piece::single) != 0;
  *flags = 0;
  *length = 0;
  *hard_spaces = 0;
  *text = nullptr;
  *image = nullptr;
  if (!start || start >= end) return nullptr;
  Out o{length, hard_spaces, flags, text, image};
  const char* p = start;
  if (is_special(*p)) {
    const GenString& s = special_text(g, *p);
    o.set_text(s.text, s.length);
    *flags |= piece::symbol;
    ++p;
  } else if (*p != esc::introducer) {
    const char* q = p;
    while (q < end && !is_stop(*q)) ++q;
    o.set_text(p, static_cast<int32_t>(q - p));
    p = q;
  }
  while (p < end && *p == esc::introducer) {
    if (o.content && p + 1 < end && (p[1] == '<' || p[1] == '>' || p[1] == '@')) return p;
    const char* at = p;
    const Step step = command(g, p, end, o, &at);
    if (step == Step::end_before) return p;
    p = at;
    if (step == Step::end_after || single) return p;
  }
  return p;
}
