// The RTF text writers (see rtf_text.h).
#include "destinations/rtf/document/rtf_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "host/core/narrowing.h"

namespace {

// Turns text into RTF at two levels. esc_rtf replaces reserved and high bytes and passes the runs
// between them to the sink untouched. fart works above it: it cuts the text at each escape byte,
// sends the plain chunks through esc_rtf and acts on the sequences, with blank and line break
// rules that depend on what was already written. url_rtf wraps a field around both, and
// rtf_inline_function produces sequences that fart later reads. A failed write ends the work and
// is passed up as a negative status.
constexpr int32_t kMaxCount = 5;       // digits of a sequence's count
constexpr size_t kPointerLength = 16;  // an encoded record or object reference

// The replacement of a reserved byte, or empty.
constexpr std::string_view reserved(char c, bool backslash_flag) {
  switch (c) {
    case '\x01': return "\\'a9";
    case '\x02': return "\\'ae";
    case '\x04': return "\\'99";
    case '{': return "\\{";
    case '}': return "\\}";
    // Inside a field instruction the backslash is unescaped twice, once by the RTF reader and once
    // by the field, so it takes four to leave one.
    case '\\': return backslash_flag ? "\\\\\\\\" : "\\\\";
    default: return {};
  }
}

// The bytes a text stops at: the reserved ones and those from 0x80. A table,
// as every text is looked through byte by byte.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  // Filled from reserved() itself, so a byte added there stops the scan here without a second list
  // to keep in step.
  for (int32_t b = 0; b < 256; ++b)
    t[static_cast<size_t>(b)] = b >= 0x80 || !reserved(static_cast<char>(b), false).empty();
  return t;
}();
// The cast matters where char is signed: a byte from 0x80 would otherwise become a negative index.
bool special(char c) { return kSpecial[static_cast<unsigned char>(c)]; }

}  // namespace

char is_rtf(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const size_t last = text.find_last_not_of(' ');
  if (text[first] == '\\') return '\\';
  // Just the two outer characters are compared, so "{a}{b}" also counts as a group; the braces
  // between are not matched up.
  if (text[first] == '{' && text[last] == '}') return '{';
  return 0;
}

Status append(RtfSink& out, std::string_view text, int32_t flags) {
  return failed(out.put(text, flags)) ? st::reported : 0;
}

int32_t esc_rtf(RtfSink& out, const RtfCharset& charset, std::string_view text, int32_t mode, bool backslash_flag) {
  const bool as_is = mode == rtfesc::as_is || (mode == rtfesc::group_as_is && is_rtf(text) == '{');
  if (as_is) return failed(out.put(text, 0)) ? -1 : size32(text.size());
  int64_t written = 0;
  size_t at = 0;
  // Each round writes one run of ordinary bytes and then one replacement. "a{b" goes out as "a",
  // "\{" and "b" and answers 4, the characters written rather than those read.
  while (at < text.size()) {
    size_t hit = at;
    while (hit < text.size() && !special(text[hit])) ++hit;
    if (hit > at) {
      if (failed(out.put(text.substr(at, hit - at), 0))) return -1;
      written += static_cast<int64_t>(hit - at);
    }
    if (hit == text.size()) break;
    size_t used = 1;
    std::string upper;
    std::string_view piece = reserved(text[hit], backslash_flag);
    // upper owns the replacement while piece views it. The charset may take several bytes for one
    // character and reports that in used, which is how far the loop then moves on.
    if (piece.empty()) piece = upper = charset.upper_chars(text.substr(hit), &used);
    if (failed(out.put(piece, 0))) return -1;
    written += static_cast<int64_t>(piece.size());
    at = hit + used;
  }
  return static_cast<int32_t>(written);
}

namespace {

// The parts of one escape sequence.
struct Sequence {
  int32_t count = 0;
  bool has_count = false;
  char code = 0;
  size_t end = 0;  // the first byte after the code character
};

// Reads the sequence whose ESC is at `at` (the code is 0 at the text's end).
Sequence read_sequence(std::string_view text, size_t at) {
  Sequence s;
  size_t i = at + 1;
  // "-1n" and "-2n" are read as a plain line break without a count, so the blank rules of
  // line_break still apply to them.
  if (i < text.size() && text[i] == '-' && i + 2 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2') &&
      text[i + 2] == 'n') {
    s.code = 'n';
    s.end = i + 3;
    return s;
  }
  // At most five digits are taken, which keeps the count at 99999 or below; a sixth digit would be
  // read as the code character.
  for (int32_t d = 0; d < kMaxCount && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++d, ++i) {
    s.count = s.count * 10 + (text[i] - '0');
    s.has_count = true;
  }
  if (i < text.size()) s.code = text[i++];
  s.end = i;
  return s;
}

// Named raw sequences: compared as prefixes, in this order.
struct Named {
  std::string_view name;
  std::string_view rtf;
};
// SUPERSUBOFF has to stand before SUPER: the first matching prefix wins, and SUPER would leave
// "SUBOFF" behind as visible text.
constexpr Named kNamed[] = {
    {"SYM_PAGEOF", "{\\field{\\*\\fldinst { PAGE }}}{ of }{\\field{\\*\\fldinst { NUMPAGES }}}"},
    {"SYM_DATE", "{\\field{\\*\\fldinst { DATE \\\\@ \"hh:mm  dddd, MMMM dd, yyyy  \" }}}"},
    {"SYM_THISPAGE", "{\\field{\\*\\fldinst { PAGE }}}"},
    {"SYM_LASTPAGE", "{\\field{\\*\\fldinst { NUMPAGES }}}"},
    {"SUB", "\\sub "},
    {"SUPERSUBOFF", "\\nosupersub "},
    {"SUPER", "\\super "},
    {"SYM_SIGMA", "{\\field{\\fldinst SYMBOL 115 \\\\f \"Symbol\" }} "},
    {"SYM_DAGGER", "\\'86 "},
};

// The writer of one formatted text.
class Fart {
 public:
  Fart(RtfSink& out, const RtfCharset& charset, std::string_view text, bool keep, int32_t mode)
      : out_(out), charset_(charset), text_(text), keep_(keep), mode_(mode) {}

  Status run() {
    while (at_ < text_.size() && status_ >= 0) {
      const size_t esc = std::min(text_.find(kRtfEscape, at_), text_.size());
      // Without a further escape byte an empty sequence that ends at the text's end stands in, so
      // the last chunk takes the same path and the loop stops.
      const Sequence seq = esc < text_.size() ? read_sequence(text_, esc) : Sequence{0, false, 0, esc};
      chunk(text_.substr(at_, esc - at_), seq);
      if (status_ < 0) break;
      // Moved past the sequence before it is acted on, because raw, pointer and skip_run read on
      // from at_ and advance it further.
      at_ = seq.end;
      if (esc < text_.size()) sequence(seq, esc);
    }
    return status_;
  }

 private:
  void put(std::string_view piece) {
    if (status_ >= 0 && failed(out_.put(piece, 0))) status_ = st::reported;
    // An empty piece, such as a style switch without words, does not count as output, so blanks
    // after it are still treated as leading.
    if (!piece.empty()) written_ = true;
  }
  void escaped(std::string_view piece) {
    if (piece.empty() || status_ < 0) return;
    if (esc_rtf(out_, charset_, piece, mode_, false) < 0) status_ = st::out_of_memory;
    written_ = true;
  }

  // The text before a sequence, with the blank rules unless keep is set.
  void chunk(std::string_view text, const Sequence& next) {
    // Noted before trimming: a chunk of blanks alone counts as not empty when line_break asks.
    chunk_was_empty_ = text.empty();
    if (!keep_) {
      if (!written_) text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
      // Blanks before a line break are dropped. For a chunk of blanks alone, npos + 1 wraps to 0
      // and nothing is left.
      if (next.code == 'n') text = text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // After a 'w' sequence the next two blanks become hard spaces: "a b c d" gives "a\~b\~c d". A
    // chunk without a blank uses up one of the two, and what remains carries over to the next
    // chunk.
    while (keep_words_ > 0 && !text.empty()) {
      const size_t blank = text.find(' ');
      if (blank == std::string_view::npos) {
        --keep_words_;
        break;
      }
      escaped(text.substr(0, blank));
      put("\\~");
      --keep_words_;
      text.remove_prefix(blank + 1);
    }
    escaped(text);
  }

  // Whether the run of sequences with this code that starts at `from`
  // reaches the text's end (or, for hard spaces, a line break).
  bool run_ends(size_t from, char code, bool line_break_ends) const {
    size_t i = from;
    while (i < text_.size()) {
      if (text_[i] != kRtfEscape) return false;
      const Sequence s = read_sequence(text_, i);
      // A sequence with a count is never part of the run, so an explicit "3n" at the end keeps the
      // breaks before it.
      if (s.code == code && !s.has_count) {
        i = s.end;
        continue;
      }
      return line_break_ends && s.code == 'n';
    }
    return true;
  }
  // Skips the run of sequences with this code that follows.
  void skip_run(char code) {
    while (at_ < text_.size() && text_[at_] == kRtfEscape) {
      const Sequence s = read_sequence(text_, at_);
      if (s.code != code || s.has_count) break;
      at_ = s.end;
    }
  }

  void line_break(const Sequence& seq) {
    // A count of two or more is a deliberate gap and is written in full, even at the start or end
    // of the text.
    if (seq.count >= 2) {
      for (int32_t i = 0; i < seq.count; ++i) put("{\\line}");
      return;
    }
    // Drops breaks that would only make blank lines at an edge: "abc" followed by two breaks
    // writes just "abc". A break with no chunk directly before it is kept, so a text made of
    // breaks alone still shows them.
    if (!keep_ && !chunk_was_empty_ && (!written_ || run_ends(at_, 'n', false))) {
      skip_run('n');
      return;
    }
    put("{\\line}");
  }

  void hard_space() {
    if (!keep_ && !written_) return;
    // Hard spaces that lead up to the text's end or a line break are dropped, as ordinary blanks
    // before a break are.
    if (!keep_ && run_ends(at_, '_', true)) {
      skip_run('_');
      return;
    }
    put("\\~");
  }

  void raw(const Sequence& seq) {
    const std::string_view rest = text_.substr(at_);
    for (const Named& n : kNamed) {
      // Names are tried before the count is used, and a match moves on by the name's own length.
      // Whatever follows the name is therefore ordinary text and gets escaped.
      if (rest.substr(0, n.name.size()) != n.name) continue;
      put(n.rtf);
      at_ += n.name.size();
      return;
    }
    // Raw text: the count characters after R, but never past the text's end.
    const size_t take = std::min(static_cast<size_t>(seq.count), rest.size());
    put(rest.substr(0, take));
    at_ += take;
  }

  // The 16-character pointer after the colon; empty when the text ends first.
  std::string_view pointer(size_t colon) {
    if (colon >= text_.size() || text_[colon] != ':' || colon + 1 + kPointerLength > text_.size()) {
      // A cut-off pointer has no usable remainder, so the rest of the text is skipped rather than
      // shown as stray characters.
      at_ = text_.size();
      return {};
    }
    at_ = colon + 1 + kPointerLength;
    return text_.substr(colon + 1, kPointerLength);
  }

  void sequence(const Sequence& seq, size_t esc) {
    switch (seq.code) {
      case 0: return;
      case kRtfEscape:
      case '%': return put("%");
      case ' ': return put(" ");
      case 'n': return line_break(seq);
      case '_': return hard_space();
      case 'w':
        keep_words_ = 2;
        return put(" ");
      case 'R': return raw(seq);
      case 'S': {
        const std::string_view ptr = pointer(at_);
        // Repeating the style already in force writes nothing. last_style_ is a view into text_,
        // so that text must outlive the writer.
        if (ptr.empty() || ptr == last_style_) return;
        last_style_ = ptr;
        return put(out_.style_words(ptr));
      }
      case 'I': {
        const char kind = at_ < text_.size() ? text_[at_] : 0;
        // The kind character stands between the code and the colon, hence the colon is expected
        // one further on than for a style.
        const std::string_view ptr = pointer(at_ + 1);
        if (!ptr.empty() && status_ >= 0 && failed(out_.picture(kind, ptr))) status_ = st::reported;
        written_ = true;
        return;
      }
      case 'P':
      case 'a':
      case 'm':
      // These codes write nothing: the sequence with its count is consumed, and text after it goes
      // on as usual.
      case 'h': return;
      default:
        (void)esc;
        return put(std::string_view(&seq.code, 1));
    }
  }

  RtfSink& out_;
  const RtfCharset& charset_;
  std::string_view text_;
  bool keep_;
  int32_t mode_;
  size_t at_ = 0;
  bool written_ = false;
  bool chunk_was_empty_ = true;
  int32_t keep_words_ = 0;
  std::string_view last_style_;
  Status status_ = 0;
};

}  // namespace

Status fart(RtfSink& out, const RtfCharset& charset, std::string_view text, bool keep, int32_t mode) {
  // Most texts hold no sequence and nothing to escape: they are written as
  // they are, less their leading blanks (the writer's first chunk), in one piece.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == kRtfEscape || special(c); });
  // The short way can ignore mode, since a text without special bytes comes out of esc_rtf
  // unchanged in each mode.
  if (!plain) return Fart(out, charset, text, keep, mode).run();
  if (!keep) text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.empty()) return 0;
  return failed(out.put(text, 0)) ? st::out_of_memory : 0;
}

namespace {
// Text inside a quoted field argument: backslashes doubled twice, and a
// double quote as the field's escaped quote.
Status field_text(RtfSink& out, const RtfCharset& charset, std::string_view text) {
  size_t at = 0;
  while (at <= text.size()) {
    const size_t quote = std::min(text.find('"', at), text.size());
    if (esc_rtf(out, charset, text.substr(at, quote - at), rtfesc::escape, true) < 0) return st::reported;
    if (quote == text.size()) break;
    // Writes two backslashes and a quote: RTF reads them as one backslash and a quote, which keeps
    // the quote from ending the field's argument.
    if (failed(append(out, "\\\\\"", 0))) return st::reported;
    at = quote + 1;
  }
  return 0;
}

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
}  // namespace

Status url_rtf(RtfSink& out, const RtfCharset& charset, std::string_view display, std::string_view target,
               bool no_base, bool keep, int32_t mode) {
  // The last of the three characters decides: "a/b#c" splits into "a/b" and bookmark "c", while in
  // "a#b/c" the "#" belongs to the path and there is no bookmark.
  const size_t split = target.find_last_of("#/\\");
  const bool has_mark = split != std::string_view::npos && target[split] == '#';
  const std::string_view link = has_mark ? target.substr(0, split) : target;
  const std::string_view mark = has_mark ? trim(target.substr(split + 1)) : std::string_view{};
  Status s = append(out, "{\\field{\\*\\fldinst { HYPERLINK \"", 0);
  // The base and the link share one pair of quotes and so form a single address; no separator is
  // put between them.
  if (s >= 0 && !no_base) s = field_text(out, charset, out.link_base());
  if (s >= 0) s = field_text(out, charset, link);
  if (s >= 0) s = append(out, "\"", 0);
  if (s >= 0 && has_mark) {
    s = append(out, " \\\\l \"", 0);
    if (s >= 0) s = field_text(out, charset, mark);
    if (s >= 0) s = append(out, "\"", 0);
  }
  if (s >= 0) s = append(out, "}}{\\fldrslt {", 0);
  if (s >= 0) s = fart(out, charset, display, keep, mode);
  if (s >= 0) s = append(out, "}}}", 0);
  return s;
}

std::string rtf_inline_function(std::string_view name, std::string_view argument) {
  const std::string esc(1, kRtfEscape);
  // For the argument "2" fart writes "\super 2 \nosupersub ". The closing sequence is needed
  // because no group limits the superscript.
  if (name == "super") return esc + "5RSUPER" + std::string(argument) + " " + esc + "11RSUPERSUBOFF";
  if (name == "sub") return esc + "3RSUB" + std::string(argument) + " " + esc + "11RSUPERSUBOFF";
  if (name == "sigma") return esc + "7RSYM_SIGMA";
  if (name == "dagger") return esc + "8RSYM_DAGGER";
  if (name == "pageof") return esc + "RSYM_PAGEOF";
  if (name == "thispage") return esc + "RSYM_THISPAGE";
  if (name == "lastpage") return esc + "RSYM_LASTPAGE";
  return std::string(name);
}
