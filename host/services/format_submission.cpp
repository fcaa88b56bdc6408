// Statement submission for generated format-procedure steps (see the header
// for the forms accepted). The text is parsed whole before anything runs, so
// a refused step defines nothing.
#include "host/services/format_submission.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/services/format_builder.h"
#include "host/services/format_procedure.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"

// Text moves through two strings: xalbufs appends to buffered, xalstup moves that to the end of
// prepared, and xalproc runs prepared. Text that xalstup has not moved is not run. completion is 0
// until the first xalproc, then holds the code of the latest run.
struct Submission {
  TaskContext* context;
  std::string buffered;
  std::string prepared;
  int32_t completion = 0;
};

namespace {
constexpr size_t kLongestName = 32;

// text comes without its quotes, so only kind tells the quoted 'other' from the word other.
struct Token {
  enum Kind { end, word, quoted, number, punct } kind = end;
  std::string text;
};

class SourceScanner {
 public:
  explicit SourceScanner(std::string_view text) : text_(text) {}
  // The next token; a quoted text that never ends, or a character that
  // starts nothing, gives `bad`.
  Token next() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    // The token starts as kind end with no text, so the end of the source and an unusable
    // character both give an end token; only `bad` tells them apart.
    Token t;
    if (at_ >= text_.size()) return t;
    const char c = text_[at_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
      t.kind = Token::word;
      size_t start = at_++;
      while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
      t.text = text_.substr(start, at_ - start);
    } else if (c == '\'') {
      // The outer quotes are dropped and a doubled apostrophe becomes one: 'it''s' gives it's.
      t.kind = Token::quoted;
      for (++at_;; ++at_) {
        if (at_ >= text_.size()) {
          bad = true;
          t.kind = Token::end;
          return t;
        }
        if (text_[at_] == '\'') {
          if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
            t.text += '\'';
            ++at_;
            continue;
          }
          ++at_;
          break;
        }
        t.text += text_[at_];
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') {
      // Digits and dots are gathered unchecked, so 1.2.3 is one token that is_number refuses
      // later. A leading sign is left out, which lets 1-5 scan as 1, "-" and 5.
      t.kind = Token::number;
      size_t start = at_;
      while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) ++at_;
      if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
        // The exponent is taken only when a digit follows: 1e-5 is one number, while 1e gives the
        // number 1 and then the word e.
        size_t e = at_ + 1;
        if (e < text_.size() && (text_[e] == '+' || text_[e] == '-')) ++e;
        if (e < text_.size() && std::isdigit(static_cast<unsigned char>(text_[e]))) {
          at_ = e;
          while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
        }
      }
      t.text = text_.substr(start, at_ - start);
    } else if (std::string_view("();=-+<").find(c) != std::string_view::npos) {
      t.kind = Token::punct;
      t.text = std::string(1, c);
      ++at_;
    } else {
      // at_ stays on the character, so each later call gives the same end token and nothing beyond
      // it is read.
      bad = true;
    }
    return t;
  }
  bool bad = false;

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool is_number(std::string_view t) {
  if (t.empty()) return false;
  std::string s(t);
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // strtod must use the whole text and give a finite value: "." and 1.2.3 stop it early and 1e999
  // overflows to infinity, so all three are refused.
  return end == s.c_str() + s.size() && std::isfinite(d);
}

bool is_whole(std::string_view t, int32_t* out) {
  int32_t n = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  // Left-over text (12.5) and a value beyond 32 bits (2147483648) are both refused, and *out is
  // set only on success.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  *out = n;
  return true;
}

// start and end stay empty for LOW, HIGH and OTHER, where the flags carry the meaning. A range of
// one value leaves only end empty.
struct Range {
  bool other = false, low = false, high = false, sexcl = false, eexcl = false;
  std::string start, end, label;
  std::string datatype, fill, prefix;
  bool noedit = false;
  double mult = 0;
  bool picture_options = false;
};

struct Definition {
  bool picture = false;
  std::string name;
  double fuzz = 0;
  int32_t deflt = 0, max = 0, min = 0;
  bool multilabel = false, notsorted = false, round = false;
  std::vector<Range> ranges;
};

// A parser with one token of lookahead: tok_ is the first token not yet used. keyword and punct
// step past it only on a match, so a caller can try one form after another. The larger rules may
// have used tokens before they fail, so a failure has to end the whole parse.
class StepParser {
 public:
  explicit StepParser(std::string_view text) : scan_(text) { advance(); }

  // The definitions, or nothing (with the reason) when the text is not a step
  // of the accepted forms.
  std::optional<std::vector<Definition>> parse(std::string* reason) {
    std::vector<Definition> out;
    if (!keyword("PROC") || !keyword("FORMAT") || !punct(";")) return fail(reason, "it does not begin with PROC FORMAT;");
    while (tok_.kind == Token::word && (upper() == "VALUE" || upper() == "PICTURE")) {
      Definition d;
      if (!definition(&d, reason)) return std::nullopt;
      out.push_back(std::move(d));
    }
    if (tok_.kind == Token::word && upper() == "RUN") {
      advance();
      if (!punct(";")) return fail(reason, "RUN is not followed by \";\"");
    }
    // An unusable character also shows up as an end token, so without the test of bad the text
    // "proc format; ?" would pass as complete. A step without definitions is accepted and gives an
    // empty list.
    if (tok_.kind != Token::end || scan_.bad) return fail(reason, "it holds text that is not a format definition");
    return out;
  }

 private:
  void advance() { tok_ = scan_.next(); }
  std::string upper() const { return upper_case(tok_.text); }
  bool keyword(std::string_view k) {
    if (tok_.kind != Token::word || upper() != k) return false;
    advance();
    return true;
  }
  bool punct(std::string_view p) {
    if (tok_.kind != Token::punct || tok_.text != p) return false;
    advance();
    return true;
  }
  static std::nullopt_t fail(std::string* reason, const char* why) {
    *reason = why;
    return std::nullopt;
  }
  bool bad(std::string* reason, std::string why) {
    *reason = std::move(why);
    return false;
  }

  bool number_value(double* out) {
    // The scanner delivers the sign as its own token, so it is joined to the digits again before
    // conversion: "-" and "0.5" give -0.5.
    std::string sign;
    if (tok_.kind == Token::punct && (tok_.text == "-" || tok_.text == "+")) {
      sign = tok_.text;
      advance();
    }
    if (tok_.kind != Token::number || !is_number(tok_.text)) return false;
    *out = std::strtod((sign + tok_.text).c_str(), nullptr);
    advance();
    return true;
  }
  bool whole_value(int32_t* out) {
    // No sign is taken here, so DEFAULT=-1 is refused, as is DEFAULT=1.5.
    if (tok_.kind != Token::number || !is_whole(tok_.text, out)) return false;
    advance();
    return true;
  }
  bool quoted_value(std::string* out) {
    if (tok_.kind != Token::quoted) return false;
    *out = tok_.text;
    advance();
    return true;
  }

  bool definition(Definition* d, std::string* reason) {
    // parse has already checked that the word is VALUE or PICTURE, so anything but PICTURE means a
    // value format.
    d->picture = upper() == "PICTURE";
    advance();
    if (tok_.kind != Token::word || !host_format_name_ok(tok_.text))
      return bad(reason, "\"" + tok_.text + "\" is not a format name");
    d->name = tok_.text;
    advance();
    // front() needs a name that is not empty, which host_format_name_ok has just ensured; range
    // and row_of rely on the same check.
    if (d->picture && d->name.front() == '$') return bad(reason, "a picture format cannot be a character format");
    if (punct("(") && !options(d, reason)) return false;
    // "value x;" is accepted with no ranges. Text that ends too early cannot loop here, because
    // range fails on an end token.
    while (!punct(";")) {
      Range r;
      if (!range(*d, &r, reason)) return false;
      d->ranges.push_back(std::move(r));
    }
    return true;
  }

  bool options(Definition* d, std::string* reason) {
    // Options follow each other without separators, and one given twice keeps its later value.
    while (!punct(")")) {
      if (tok_.kind != Token::word) return bad(reason, "the options of " + d->name + " are not closed");
      const std::string k = upper();
      advance();
      bool ok = true;
      if (k == "FUZZ") ok = punct("=") && number_value(&d->fuzz);
      else if (k == "DEFAULT") ok = punct("=") && whole_value(&d->deflt);
      else if (k == "MAX") ok = punct("=") && whole_value(&d->max);
      else if (k == "MIN") ok = punct("=") && whole_value(&d->min);
      else if (k == "MULTILABEL") d->multilabel = true;
      else if (k == "NOTSORTED") d->notsorted = true;
      else if (k == "ROUND") d->round = true;
      else ok = false;
      if (!ok) return bad(reason, "the option " + k + " of " + d->name + " is not accepted");
    }
    return true;
  }

  bool range(const Definition& d, Range* r, std::string* reason) {
    const bool character = d.name.front() == '$';
    // The unquoted word OTHER is tested first, for either kind of format, since both branches
    // below would refuse it.
    if (tok_.kind == Token::word && upper() == "OTHER") {
      r->other = true;
      advance();
    } else if (character) {
      if (!quoted_value(&r->start)) return bad(reason, "a range of " + d.name + " is not a quoted text");
    } else {
      if (!numeric_range(r)) return bad(reason, "a range of " + d.name + " is not a number or a range of numbers");
    }
    if (!punct("=") || !quoted_value(&r->label)) return bad(reason, "a range of " + d.name + " has no quoted label");
    if (punct("(")) {
      if (!d.picture) return bad(reason, "picture options are given to the value format " + d.name);
      if (!picture_options(r)) return bad(reason, "the picture options of " + d.name + " are not accepted");
    }
    return true;
  }

  // For 1<-<5 the start is 1, the first "<" sets sexcl, "-" is passed, the second "<" sets eexcl
  // and the end is 5.
  bool numeric_range(Range* r) {
    if (!bound_text(&r->start, &r->low, &r->high)) return false;
    if (punct("<")) r->sexcl = true;
    // Without "-" this is a single value and end stays empty. "1<" alone is refused, as it
    // excludes the start of a range that has no end.
    if (!punct("-")) return !r->sexcl;
    if (punct("<")) r->eexcl = true;
    // LOW as the end bound lands in this local and is refused; stored in the range it would pass
    // for a LOW start. HIGH goes to the range's own flag.
    bool low = false;
    return bound_text(&r->end, &low, &r->high) && !low;
  }

  // A bound with its sign, kept as text for the builder to read.
  bool bound_text(std::string* text, bool* low, bool* high) {
    if (tok_.kind == Token::word && (upper() == "LOW" || upper() == "HIGH")) {
      (upper() == "LOW" ? *low : *high) = true;
      advance();
      return true;
    }
    std::string sign;
    if (tok_.kind == Token::punct && (tok_.text == "-" || tok_.text == "+")) {
      sign = tok_.text;
      advance();
    }
    if (tok_.kind != Token::number || !is_number(tok_.text)) return false;
    *text = sign + tok_.text;
    advance();
    return true;
  }

  bool picture_options(Range* r) {
    r->picture_options = true;
    while (!punct(")")) {
      if (tok_.kind != Token::word) return false;
      const std::string k = upper();
      advance();
      bool ok = true;
      if (k == "DATATYPE") {
        ok = punct("=") && tok_.kind == Token::word;
        if (ok) {
          r->datatype = upper();
          ok = r->datatype == "DATE" || r->datatype == "TIME" || r->datatype == "DATETIME";
          advance();
        }
      } else if (k == "FILL") {
        // The size is in bytes, so an empty fill and a character of several bytes are both
        // refused.
        ok = punct("=") && quoted_value(&r->fill) && r->fill.size() == 1;
      } else if (k == "PREFIX") {
        ok = punct("=") && quoted_value(&r->prefix);
      } else if (k == "NOEDIT") {
        r->noedit = true;
      } else if (k == "MULTIPLIER" || k == "MULT") {
        ok = punct("=") && number_value(&r->mult);
      } else {
        ok = false;
      }
      if (!ok) return false;
    }
    return true;
  }

  SourceScanner scan_;
  Token tok_;
};

// The format-level values are repeated in the row of each range, so the first row can serve both
// to begin the format and to add its first range.
ControlRow row_of(const Definition& d, const Range& r) {
  ControlRow row;
  row.fmtname = d.name;
  row.type = d.picture ? "P" : d.name.front() == '$' ? "C" : "N";
  row.start = r.start;
  row.end = r.end;
  row.label = r.label;
  row.fuzz = d.fuzz;
  row.deflt = d.deflt;
  row.max = d.max;
  row.min = d.min;
  row.sexcl = r.sexcl ? "Y" : "N";
  row.eexcl = r.eexcl ? "Y" : "N";
  // The letters of the format come before those of the range: LOW-HIGH in a rounded multilabel
  // format gives "MRLH".
  std::string hlo;
  if (d.notsorted) hlo += 'S';
  if (d.multilabel) hlo += 'M';
  if (d.round) hlo += 'R';
  if (r.other) hlo += 'O';
  if (r.low) hlo += 'L';
  if (r.high) hlo += 'H';
  row.hlo = hlo;
  row.datatype = r.datatype;
  row.fill = r.fill;
  row.prefix = r.prefix;
  row.noedit = r.noedit ? 1 : 0;
  row.mult = r.mult;
  return row;
}

// Writes one definition; the completion it reaches.
int32_t run_definition(const Definition& d) {
  // The builder is used in a fixed order: begin once, add for each row, then write. A failed begin
  // or add returns before write is reached.
  FormatBuilder builder;
  std::string reason, warning;
  const std::string shown = d.name;
  Range none;
  none.other = false;
  ControlRow first = d.ranges.empty() ? row_of(d, none) : row_of(d, d.ranges.front());
  // The letter N marks a format without ranges; this one row is then passed to add in place of
  // range rows.
  if (d.ranges.empty()) first.hlo += 'N';
  if (!builder.begin(first, &reason)) {
    host_log_error("Format " + shown + " was not written: " + reason + ".");
    return fproc_completion::error;
  }
  int32_t completion = fproc_completion::ok;
  if (d.ranges.empty() && !builder.add(first, &reason, &warning)) {
    host_log_error("Format " + shown + " was not written: " + reason + ".");
    return fproc_completion::error;
  }
  for (const Range& r : d.ranges) {
    // Cleared for each range, so that one range's warning is not logged again for the next.
    warning.clear();
    if (!builder.add(row_of(d, r), &reason, &warning)) {
      host_log_error("Format " + shown + " was not written: " + reason + ".");
      return fproc_completion::error;
    }
    if (!warning.empty()) {
      host_log_warning("Format " + shown + ": " + warning + ".");
      completion = fproc_completion::warning;
    }
  }
  if (!builder.write(&reason)) {
    host_log_error("Format " + builder.shown_name() + " could not be written to WORK.FORMATS: " + reason);
    return fproc_completion::error;
  }
  host_log_note("Format " + builder.shown_name() + " was written to WORK.FORMATS.");
  return completion;
}
}  // namespace

bool host_format_name_ok(std::string_view name) {
  // The "$" is not counted in the length, so a character format name may have 33 characters with
  // it. A lone "$" leaves nothing and is refused.
  if (!name.empty() && name.front() == '$') name.remove_prefix(1);
  if (name.empty() || name.size() > kLongestName) return false;
  if (!std::isalpha(static_cast<unsigned char>(name.front())) && name.front() != '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return !std::isdigit(static_cast<unsigned char>(name.back()));
}

bool host_format_kind_ok(std::string_view keyword) {
  const std::string k = upper_case(keyword);
  return k == "VALUE" || k == "PICTURE";
}

bool host_numeric_range_ok(std::string_view range) {
  // Checked as the range of a one-range step, so that generator and runner agree.
  std::string text = "proc format; value x " + std::string(range) + "='';";
  StepParser p(text);
  std::string reason;
  auto defs = p.parse(&reason);
  // Both counts matter: the text "1='a' 2" would parse as two ranges, and "1='a'; value y 2" as
  // two definitions. Nothing is run here.
  return defs && defs->size() == 1 && (*defs)[0].ranges.size() == 1;
}

Status host_run_format_source(std::string_view text, int32_t* completion) {
  // Set before parsing, so that a refused text leaves 8 behind. completion may be null.
  if (completion) *completion = fproc_completion::error;
  std::string reason;
  StepParser parser(text);
  auto defs = parser.parse(&reason);
  if (!defs) {
    host_log_error("The submitted statements were not run: " + reason + ".");
    return fproc_st::refused;
  }
  int32_t worst = fproc_completion::ok;
  // A format that fails does not stop the ones after it, and the highest code is kept: 0, 8 and 4
  // give 8.
  for (const Definition& d : *defs) worst = std::max(worst, run_definition(d));
  if (completion) *completion = worst;
  // The status says only that the text was accepted; a format that failed shows in *completion
  // alone.
  return 0;
}

// The caller owns the submission and ends it with xalterm.
Status xalinit(TaskContext* context, Submission** out) {
  if (!out) return submit_st::bad_handle;
  *out = new Submission{context, {}, {}, 0};
  return 0;
}

Status xalbufs(Submission* s, const char* text, int32_t length) {
  // A negative length has to be stopped here, since the cast to size_t would make it huge. Null
  // text is accepted with length 0.
  if (!s || (length > 0 && !text) || length < 0) return submit_st::bad_handle;
  // Pieces are joined with nothing between them: "PROC" and then "FORMAT" become the single word
  // PROCFORMAT, so the caller must supply the blanks. A token may also span two pieces.
  s->buffered.append(text ? text : "", static_cast<size_t>(length));
  return 0;
}

Status xalstup(Submission* s) {
  if (!s) return submit_st::bad_handle;
  // Appends, so several rounds of xalbufs and xalstup can build up one step.
  s->prepared += s->buffered;
  s->buffered.clear();
  return 0;
}

Status xalproc(Submission* s) {
  if (!s) return submit_st::bad_handle;
  Status r = host_run_format_source(s->prepared, &s->completion);
  // Cleared after a refusal too, so the next run starts from new text only; anything still
  // buffered is kept.
  s->prepared.clear();
  return r;
}

Status xalstat(Submission* s, int32_t* completion) {
  if (!s || !completion) return submit_st::bad_handle;
  *completion = s->completion;
  return 0;
}

Status xalterm(Submission* s) {
  // Null is accepted, as deleting it does nothing. The handle must not be used afterwards.
  delete s;
  return 0;
}
