// The measured cell text writer (cell_text_writer.h).
#include "destinations/measured/tables/cell_text_writer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "destinations/measured/document/environment.h"
#include "destinations/measured/document/measured_tables.h"
#include "destinations/measured/tables/table_render.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
constexpr char kEscape = 0x03;
constexpr size_t kMaxCountDigits = 4;
constexpr size_t kImageCode = 19;  // "IP:" and the reference, from the code
constexpr size_t kStyleCode = 18;  // "S:" and the reference, from the code
constexpr int64_t kStreamPiece = 128;

Status cell_write(Object* doc, std::string_view run) {
  return meas_fire(doc, "cell_write", Fire::start, item_text(attr::value, run));
}
Status special(Object* doc, std::string_view name) {
  return meas_fire(doc, "special_char", Fire::start, item_text(attr::value, name));
}
Status symbol(Object* doc, std::string_view name) {
  return meas_fire(doc, "symbol", Fire::start, item_text(attr::value, name));
}

// The names are tried as prefixes in this order, so SUPERSUBOFF has to stand before SUPER.
constexpr std::string_view kRawSymbols[] = {"PAGEOF", "DATE",        "THISPAGE", "LASTPAGE", "SUB",
                                            "SUPERSUBOFF", "SUPER", "SIGMA",    "DAGGER"};

// One text's walk.
class InlineWriter {
 public:
  InlineWriter(Object* doc, std::string_view text, bool keep_blanks, int32_t mode)
      : doc_(doc), d_(meas_doc(doc)), text_(text), keep_(keep_blanks), mode_(mode) {}

  // Plain text and escapes are taken in turn. escape_at moves at_ at least past the escape byte,
  // so the walk ends; a failed event stops it.
  Status run() {
    Status s = 0;
    while (at_ < text_.size() && !failed(s)) {
      const size_t escape = text_.find(kEscape, at_);
      const size_t end = escape == std::string_view::npos ? text_.size() : escape;
      s = plain(text_.substr(at_, end - at_), escape != std::string_view::npos && breaks_at(escape));
      at_ = end;
      if (!failed(s) && escape != std::string_view::npos) s = escape_at();
    }
    return s;
  }

 private:
  // Whether a line-break escape starts at `pos` (its count digits aside).
  bool breaks_at(size_t pos) const {
    size_t p = pos + 1;
    while (p < text_.size() && p - pos - 1 < kMaxCountDigits && std::isdigit(static_cast<unsigned char>(text_[p]))) ++p;
    return p < text_.size() && (text_[p] == 'n' || text_[p] == '-');
  }

  Status escaped(std::string_view run) {
    return meas_escape_text(doc_, run, mode_) < 0 ? st::out_of_memory : 0;
  }

  Status plain(std::string_view run, bool before_break) {
    if (!keep_) {
      if (line_start_) run.remove_prefix(std::min(run.size(), run.find_first_not_of(' ') == std::string_view::npos
                                                                  ? run.size()
                                                                  : run.find_first_not_of(' ')));
      // For a run of blanks alone npos + 1 wraps to 0, which empties it; "ab" with two blanks
      // behind it keeps its first two characters.
      if (before_break) run = run.substr(0, run.find_last_not_of(' ') + 1);
    }
    // A run trimmed to nothing leaves the flags as they were, so blanks before a break do not
    // count as text written.
    if (run.empty()) return 0;
    Status s = protected_ > 0 ? protected_run(run) : escaped(run);
    line_start_ = false;
    nothing_written_ = false;
    return s;
  }

  // A run whose blanks are protected: the words escaped, each blank a
  // non-breaking space while the count lasts.
  Status protected_run(std::string_view run) {
    // With a count of 2, "a b c d" gives a, a non-breaking space, b, a non-breaking space, c, a
    // blank and d.
    Status s = 0;
    size_t from = 0;
    while (from <= run.size() && !failed(s)) {
      const size_t blank = run.find(' ', from);
      const std::string_view word = run.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
      if (!word.empty()) s = escaped(word);
      if (blank == std::string_view::npos || failed(s)) break;
      if (protected_ > 0) {
        s = special(doc_, "NONBREAKINGSPACE");
        --protected_;
      } else {
        s = escaped(" ");
      }
      from = blank + 1;
    }
    // The end of the run also uses up one of the count, so protection set by 'w' lasts over at
    // most two non-empty runs.
    if (protected_ > 0) --protected_;
    return s;
  }

  // The escape at at_: its count, its code and what it stands for.
  Status escape_at() {
    size_t p = at_ + 1;
    int32_t count = 0;
    while (p < text_.size() && p - at_ - 1 < kMaxCountDigits && std::isdigit(static_cast<unsigned char>(text_[p])))
      count = count * 10 + (text_[p++] - '0');
    if (p >= text_.size()) {  // cut short: the escape is text
      Status s = escaped(text_.substr(at_ + 1));
      at_ = text_.size();
      return s;
    }
    const char code = text_[p];
    switch (code) {
      case kEscape:
      case '%': at_ = p + 1; return cell_write(doc_, "%");
      case ' ': at_ = p + 1; return cell_write(doc_, " ");
      case 'w': at_ = p + 1; protected_ = 2; return cell_write(doc_, " ");
      case 'n': return line_break(p, count);
      case '-':
        // "-1n" and "-2n" are line breaks that take the count before the minus; the digit after it
        // is not read as a count. Any other minus is written as text.
        if (p + 2 < text_.size() && (text_[p + 1] == '1' || text_[p + 1] == '2') && text_[p + 2] == 'n')
          return line_break(p + 2, count);
        at_ = p + 1;
        return cell_write(doc_, "-");
      case '_': return hard_space(p);
      case 'I': return image(p);
      case 'R': return raw(p, count);
      case 'S': return style(p);
      case 'P':
      case 'a':
      case 'h':
      case 'm': at_ = p + 1; return 0;
      default:
        at_ = p + 1;
        return cell_write(doc_, text_.substr(p, 1));
    }
  }

  // Line breaks: silent before any text and in a series that runs to the
  // end of the text, unless blanks are kept.
  Status line_break(size_t n_at, int32_t count) {
    at_ = n_at + 1;
    // A count of 2 or more gives one line event fewer than the count, 3 giving two, and skips the
    // silence rules below; 0 and 1 both mean a single break.
    if (count >= 2) {
      Status s = 0;
      for (int32_t i = 1; i < count && !failed(s); ++i) s = meas_fire(doc_, "line", Fire::start);
      line_start_ = true;
      return s;
    }
    if (!keep_ && (nothing_written_ || only_breaks_follow(at_))) {
      // In a closing series the rest is dropped at once; before any text just this break is, so
      // text behind it is still reached.
      if (!nothing_written_) at_ = text_.size();
      return 0;
    }
    line_start_ = true;
    return meas_fire(doc_, "line", Fire::start);
  }

  // An empty rest counts as true, which makes a last single break silent.
  bool only_breaks_follow(size_t from) const {
    size_t p = from;
    while (p < text_.size()) {
      if (text_[p] != kEscape || !breaks_at(p)) return false;
      ++p;
      while (p < text_.size() && text_[p] != 'n') ++p;
      ++p;
    }
    return true;
  }

  Status hard_space(size_t code_at) {
    at_ = code_at + 1;
    if (!keep_) {
      if (line_start_) return 0;
      // A run of hard spaces that reaches a break or the end is dropped whole. Otherwise this one
      // is written and the others come in turn.
      size_t p = at_;
      while (p + 1 < text_.size() && text_[p] == kEscape && text_[p + 1] == '_') p += 2;
      if (p >= text_.size() || (text_[p] == kEscape && breaks_at(p))) {
        at_ = p;
        return 0;
      }
    }
    return special(doc_, "NONBREAKINGSPACE");
  }

  Status image(size_t code_at) {
    if (code_at + kImageCode > text_.size() || (text_[code_at + 1] != 'P' && text_[code_at + 1] != 'J') ||
        text_[code_at + 2] != ':') {
      return rest_as_text(code_at);
    }
    const bool png = text_[code_at + 1] == 'P';
    Object* stream = meas_referenced(d_, text_.substr(code_at + 3, kReferenceLength));
    if (!stream) return rest_as_text(code_at);  // no image the document made: the text as it stands
    at_ = code_at + kImageCode;
    Status s = meas_fire(doc_, "image", Fire::plain, item_text(attr::value, png ? "PNG" : "JPEG"));
    if (!failed(s)) s = stream_pieces(stream);
    if (!failed(s)) s = meas_fire(doc_, "image", Fire::finish);
    return s;
  }

  // The stream's hexadecimal text, read from its start by its size.
  Status stream_pieces(Object* stream) {
    // The size comes back in the item passed to get_attrs, and reading is cut into pieces: a size
    // of 300 gives reads of 128, 128 and 44 when each is filled.
    AttributeItem letter = item_of(attr::access_letter, ty::byte);
    letter.v.b = 'I';
    AttributeItem size = item_of(attr::node_size, ty::dbl);
    Status s = send(stream, sel::open, letter);
    if (!failed(s)) s = send(stream, sel::get_attrs, size);
    if (!failed(s)) s = send(stream, sel::seek, item_i64(attr::positional, 0));
    int64_t left = failed(s) ? 0 : static_cast<int64_t>(size.v.d);
    char piece[kStreamPiece];
    while (left > 0 && !failed(s)) {
      AttributeItem read[3] = {item_ptr(attr::positional, piece),
                               item_i64(attr::positional, std::min(left, kStreamPiece)), item_i64(attr::positional, 0)};
      s = send(stream, sel::read, std::span(read));
      // The third item brings back the number of bytes read. Zero, or an item of another type,
      // ends the loop, so a stream shorter than its stated size does not keep it running.
      const int64_t got = read[2].type == ty::i64 ? read[2].v.i64 : 0;
      if (failed(s) || got <= 0) break;
      left -= got;
      s = cell_write(doc_, std::string_view(piece, static_cast<size_t>(got)));
    }
    const Status closed = send(stream, sel::close);
    return failed(s) ? s : closed;
  }

  Status raw(size_t code_at, int32_t count) {
    const std::string_view name = text_.substr(code_at + 1);
    // A known name wins over the count, which is then not used.
    for (std::string_view known : kRawSymbols) {
      if (name.substr(0, known.size()) != known) continue;
      at_ = code_at + 1 + known.size();
      return symbol(doc_, known);
    }
    // The count tells how many characters to take: 5 before "Rhello there" writes hello, and a
    // count beyond the text stops at its end.
    const size_t n = std::min(static_cast<size_t>(count), name.size());
    at_ = code_at + 1 + n;
    return escaped(name.substr(0, n));
  }

  Status style(size_t code_at) {
    if (code_at + kStyleCode > text_.size() || text_[code_at + 1] != ':') return rest_as_text(code_at);
    Object* environment = meas_referenced(d_, text_.substr(code_at + 2, kReferenceLength));
    const AttributeItem* record = meas_environment_record(environment);
    if (!record) return rest_as_text(code_at);
    at_ = code_at + kStyleCode;
    // Naming the style already in force fires nothing but still consumes the code.
    if (environment == last_style_) return 0;
    last_style_ = environment;
    // The environment surrounds one cell_style event and is closed even when that fails; the state
    // is set before the event reads it.
    Status s = send(doc_, sel::env_start);
    if (d_ && d_->state) {
      d_->state->mode = measmode::style_run;
      d_->state->font_index = item_int(record[envslot::font]);
    }
    AttributeItem measured[4] = {item_i32(attr::foreground_color, item_int(record[envslot::color])),
                                 item_i32(attr::font_style, item_int(record[envslot::font_style])),
                                 item_i32(attr::font_weight, item_int(record[envslot::font_weight])),
                                 item_i32(attr::font_size, rtf_twips(record[envslot::font_size], 0) / 5)};
    if (!failed(s)) s = send(doc_, sel::set_measured, std::span(measured));
    if (!failed(s)) s = meas_fire_measured(doc_, "cell_style", Fire::plain);
    const Status ended = send(doc_, sel::env_end);
    if (d_ && d_->state) d_->state->mode = d_->state->font_index = 0;
    return failed(s) ? s : ended;
  }

  // An escape that names nothing: its code and what follows, as text.
  Status rest_as_text(size_t code_at) {
    // npos is the largest size_t, so min turns a missing escape into the end of the text.
    const size_t end = std::min(text_.size(), text_.find(kEscape, code_at));
    at_ = end;
    return escaped(text_.substr(code_at, end - code_at));
  }

  Object* doc_;
  MeasuredDocData* d_;
  std::string_view text_;
  bool keep_;
  int32_t mode_;
  size_t at_ = 0;
  // True until plain text is written and again after a break; leading blanks and hard spaces are
  // then dropped unless blanks are kept.
  bool line_start_ = true;
  // Unlike line_start_, this does not become true again after a break.
  bool nothing_written_ = true;
  int32_t protected_ = 0;
  Object* last_style_ = nullptr;
};
}  // namespace

// Returns a count of characters, or -1 once an event fails. Mode 2 sends the text whole, mode 1
// does so just for text in braces, blanks around it allowed, and otherwise special characters are
// replaced by events.
int32_t meas_escape_text(Object* document, std::string_view text, int32_t mode, bool doubled_backslash) {
  const auto whole = [&] { return failed(cell_write(document, text)) ? -1 : size32(text.size()); };
  if (mode == 2) return whole();
  if (mode == 1) {
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first != std::string_view::npos && text[first] == '{' && text[last] == '}') return whole();
  }
  // A backslash is taken off the count and the other replaced characters are not: a letter, a
  // backslash, a letter and a brace are four characters and return 3.
  int32_t written = size32(text.size());
  size_t at = 0;
  while (true) {
    const size_t hit = text.find_first_of(std::string_view("\x01\x02\x04\\{}", 6), at);
    // The piece between two hits may be empty and is sent all the same, so "{}" gives three empty
    // writes around its two events.
    if (failed(cell_write(document, text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at))))
      return -1;
    if (hit == std::string_view::npos) return written;
    Status s = 0;
    switch (text[hit]) {
      case '\x01': s = symbol(document, "COPYRIGHT"); break;
      case '\x02': s = symbol(document, "REGISTERED"); break;
      case '\x04': s = symbol(document, "TRADEMARK"); break;
      case '{': s = special(document, "FBRACE"); break;
      case '}': s = special(document, "BBRACE"); break;
      default:
        s = special(document, doubled_backslash ? "DBSP_BSLASH" : "BSLASH");
        --written;
        break;
    }
    if (failed(s)) return -1;
    at = hit + 1;
  }
}

// Each call has a walker of its own, so line start, protected blanks and last style do not carry
// over from one text to the next.
Status meas_write_cell_text(Object* document, std::string_view text, bool keep_blanks, int32_t mode) {
  return InlineWriter(document, text, keep_blanks, mode).run();
}
