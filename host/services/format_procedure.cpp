// The format procedure over a control data set, the submitted step that runs
// it, and the stamps of the catalog entries it writes.
#include "host/services/format_procedure.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/stores/datasets.h"
#include "host/stores/files.h"
#include "host/services/format_builder.h"
#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"

namespace {
// Size of the buffer host_format_stamp reads into. A longer record is passed over there and does
// not end the search.
constexpr int32_t kLongestRecord = 32767;

// The variables of a control data set and where each lands in a row.
struct ControlVariable {
  // Each table row sets exactly one of `text` and `number`; the reader tests `text` to tell a
  // character variable from a numeric one.
  const char* name;
  std::string ControlRow::*text;  // null for a numeric variable
  double ControlRow::*number;
  bool required;
};

// This table drives both the binding and the copying, so a variable added to ControlRow is filled
// once it has a line here. An optional variable that the data set lacks keeps its ControlRow
// default, an empty text or 0.
const ControlVariable kVariables[] = {
    {"FMTNAME", &ControlRow::fmtname, nullptr, true},    {"START", &ControlRow::start, nullptr, true},
    {"END", &ControlRow::end, nullptr, false},           {"LABEL", &ControlRow::label, nullptr, false},
    {"MIN", nullptr, &ControlRow::min, false},           {"MAX", nullptr, &ControlRow::max, false},
    {"DEFAULT", nullptr, &ControlRow::deflt, false},     {"LENGTH", nullptr, &ControlRow::length, false},
    {"FUZZ", nullptr, &ControlRow::fuzz, false},         {"PREFIX", &ControlRow::prefix, nullptr, false},
    {"MULT", nullptr, &ControlRow::mult, false},         {"FILL", &ControlRow::fill, nullptr, false},
    {"NOEDIT", nullptr, &ControlRow::noedit, false},     {"TYPE", &ControlRow::type, nullptr, false},
    {"SEXCL", &ControlRow::sexcl, nullptr, false},       {"EEXCL", &ControlRow::eexcl, nullptr, false},
    {"HLO", &ControlRow::hlo, nullptr, false},           {"DECSEP", &ControlRow::decsep, nullptr, false},
    {"DIG3SEP", &ControlRow::dig3sep, nullptr, false},   {"DATATYPE", &ControlRow::datatype, nullptr, false},
    {"LANGUAGE", &ControlRow::language, nullptr, false},
};

// The landing place of one variable: bind hands xvgetd the address of the text's bytes or of
// `number`, and next finds the current observation's value there.
struct Binding {
  const ControlVariable* variable;
  std::vector<char> text;  // a character variable's slot
  double number = 0;
};

// Reads the observations of an open control data set, one row at a time.
class ControlReader {
 public:
  // The data set handle stays the caller's and must remain open while this object lives; the
  // destructor releases only the reader made from it.
  explicit ControlReader(DsHandle ds) : ds_(ds) {}
  ~ControlReader() {
    if (reader_) xvgett(reader_);
  }
  // A copy would release the same reader twice, and its own slots would not be the ones the reader
  // fills.
  ControlReader(const ControlReader&) = delete;
  ControlReader& operator=(const ControlReader&) = delete;

  // Binds every variable the data set has; false with the reason.
  bool bind(std::string* reason) {
    // The finds must be finished before the first xvgetd. xvgeti needs the final count, and a
    // later push_back could move the Binding objects and leave the reader with stale addresses, so
    // bindings_ must not change after this loop.
    for (const ControlVariable& v : kVariables)
      if (!find(v, reason)) return false;
    if (failed(xvgeti(ds_, size32(bindings_.size()), 0, &reader_))) return io_failure(reason);
    for (Binding& b : bindings_) {
      VariableDescriptor d;
      xvnamei(&d);
      // numbers_ runs parallel to bindings_, so the element's position in the vector picks its
      // variable number.
      d.number = numbers_[static_cast<size_t>(&b - bindings_.data())];
      Status s = b.variable->text ? xvgetd(reader_, &d, 0, b.text.data(), size32(b.text.size()))
                                  : xvgetd(reader_, &d, 0, &b.number, sizeof b.number);
      if (failed(s)) return io_failure(reason);
    }
    return !failed(xvgete(reader_)) || io_failure(reason);
  }

  // The next row: 1, 0 at the end, -1 when reading failed.
  int next(ControlRow* row) {
    // Reading takes two calls: xoget moves to the next observation and xyvget brings its values
    // into the bound slots. The row is reset afterwards so that nothing carries over from the one
    // before.
    Status s = xoget(ds_);
    if (status_is(s, ds_st::end)) return 0;
    if (failed(s) || failed(xyvget(reader_, 0))) return -1;
    *row = ControlRow{};
    // Texts are copied at full length with their padding, which the builder trims. A missing
    // number becomes 0.
    for (const Binding& b : bindings_) {
      if (b.variable->text)
        row->*(b.variable->text) = std::string(b.text.data(), b.text.size());
      else
        row->*(b.variable->number) = host_missing_char(b.number) ? 0 : b.number;
    }
    return 1;
  }

 private:
  // An absent optional variable is a success that adds no binding. One that is present with the
  // wrong type is refused, even when it is optional.
  bool find(const ControlVariable& v, std::string* reason) {
    int32_t number = 0;
    Status s = xvfind(ds_, v.name, static_cast<int32_t>(std::char_traits<char>::length(v.name)), &number);
    if (status_is(s, ds_st::no_variable)) {
      if (v.required) *reason = std::string("the variable ") + v.name + " is missing";
      return !v.required;
    }
    VariableDescriptor d;
    if (failed(s) || failed(xvname(ds_, number, &d))) return io_failure(reason);
    const int8_t wanted = v.text ? ds_type::character : ds_type::numeric;
    if (d.type != wanted) {
      *reason = std::string("the variable ") + v.name + (v.text ? " is not character" : " is not numeric");
      return false;
    }
    Binding b{&v, {}, 0};
    // The slot has at least one byte, so its address can be handed to xvgetd even for a length of
    // 0.
    if (v.text) b.text.assign(static_cast<size_t>(std::max(d.character_length, 1)), ' ');
    bindings_.push_back(std::move(b));
    numbers_.push_back(number);
    return true;
  }
  // Returns false so that a caller can set the reason and leave in one expression.
  static bool io_failure(std::string* reason) {
    *reason = "it cannot be read";
    return false;
  }

  DsHandle ds_;
  DsHandle reader_ = 0;
  std::vector<Binding> bindings_;
  std::vector<int32_t> numbers_;
};

// Builds the formats of the rows in turn, writing each when its rows end.
class FormatRun {
 public:
  explicit FormatRun(std::string data_set) : data_set_(std::move(data_set)) {}

  // A row with another name or type ends the current format, so the rows of a format must stand
  // together. With names A, A, B the third row writes A and begins B; an A after that would begin
  // a new format.
  void row(const ControlRow& row) {
    ++row_number_;
    std::string reason, warning;
    if (!open_ || !builder_.same_format(row)) {
      // This must come before begin, which clears the builder and with it the ranges not yet
      // written.
      finish();
      open_ = true;
      bad_ = !builder_.begin(row, &reason);
      if (bad_) fail(reason);
    }
    // After a failure the format's remaining rows are passed over in silence, so it logs one
    // error. open_ stays true meanwhile, which lets same_format go on recognising those rows.
    if (bad_) return;
    if (!builder_.add(row, &reason, &warning)) {
      bad_ = true;
      fail(reason);
    } else if (!warning.empty()) {
      host_log_warning(where() + warning + ".");
      // Taking the larger value keeps an earlier error from being lowered to a warning.
      completion_ = std::max(completion_, fproc_completion::warning);
    }
  }

  // Clearing open_ makes a second call do nothing, so a format is written once. A bad format
  // returns before that and is not written, even if some of its rows were added.
  void finish() {
    if (!open_ || bad_) return;
    open_ = false;
    std::string reason;
    const std::string kind = builder_.informat() ? "Informat " : "Format ";
    if (builder_.write(&reason)) {
      host_log_note(kind + builder_.shown_name() + " was written to WORK.FORMATS.");
      return;
    }
    host_log_error(kind + builder_.shown_name() + " could not be written to WORK.FORMATS: " + reason);
    completion_ = fproc_completion::error;
  }

  int32_t completion() const { return completion_; }
  int64_t rows() const { return row_number_; }

 private:
  std::string where() const {
    return "Format control data set " + data_set_ + ", row " + std::to_string(row_number_) + ": ";
  }
  void fail(const std::string& reason) {
    host_log_error(where() + reason + "; the format is not written.");
    completion_ = fproc_completion::error;
  }

  std::string data_set_;
  FormatBuilder builder_;
  bool open_ = false;
  bool bad_ = false;
  int64_t row_number_ = 0;
  int32_t completion_ = fproc_completion::ok;
};

// The reader belongs to this function, so it is released before the caller closes the data set. A
// failed bind returns before any format is begun.
int32_t run_rows(DsHandle ds, const std::string& name) {
  ControlReader reader(ds);
  std::string reason;
  if (!reader.bind(&reason)) {
    host_log_error("Format control data set " + name + " cannot be used: " + reason + ".");
    return fproc_completion::error;
  }
  FormatRun run(name);
  ControlRow row;
  int got;
  while ((got = reader.next(&row)) > 0) run.row(row);
  // No further row comes to end the last format, so its write has to be triggered here.
  run.finish();
  // A read failure overrides the run's own completion, but formats already written stay in the
  // catalog.
  if (got < 0) {
    host_log_error("Format control data set " + name + " could not be read to its end.");
    return fproc_completion::error;
  }
  if (run.rows() == 0) {
    host_log_warning("Format control data set " + name + " has no observations; no format was written.");
    return fproc_completion::warning;
  }
  return run.completion();
}

// A small reader of the submitted step: words of letters, digits and "_",
// and single punctuation characters.
class StepScanner {
 public:
  explicit StepScanner(std::string_view text) : text_(text) {}
  // Gives an empty string when the text has ended or punctuation comes next; apart from blanks
  // nothing is consumed then.
  std::string word() {
    blanks();
    size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }
  // The word is consumed whether it matches or not, so a failed test cannot be followed by another
  // for the same word.
  bool keyword(std::string_view upper) { return upper_case(word()) == upper; }
  // A mismatch leaves the character in place, which makes this usable as a test for optional
  // punctuation.
  bool punctuation(char c) {
    blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool end() {
    blanks();
    return at_ >= text_.size();
  }

 private:
  void blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  std::string_view text_;
  size_t at_ = 0;
};

// The library and member named by the step, or false when the text is not it.
bool parse_step(std::string_view text, std::string* library, std::string* member) {
  StepScanner scan(text);
  if (!scan.keyword("PROC") || !scan.keyword("FORMAT") || !scan.keyword("CNTLIN") || !scan.punctuation('='))
    return false;
  // "SALES.FMTS" gives library SALES and member FMTS; "FMTS" alone goes to the default library.
  std::string first = scan.word();
  if (scan.punctuation('.')) {
    *library = first;
    *member = scan.word();
  } else {
    *library = libname::kDefaultLibrary;
    *member = first;
  }
  scan.punctuation(';');
  if (!scan.end() && scan.keyword("RUN")) scan.punctuation(';');
  MemberDescriptor check;
  // An empty library, as in ".FMTS", is refused here because host_format_cntlin would take it as
  // the default. The descriptor serves only to test the names; whether the data set exists shows
  // when it is opened.
  return scan.end() && !library->empty() && host_member_descriptor(*library, *member, "DATA", &check) == 0;
}
}  // namespace

Status host_format_cntlin(std::string_view library, std::string_view member, int32_t* completion) {
  // Set before anything can fail, so the early returns leave an error behind. `completion` may be
  // null.
  if (completion) *completion = fproc_completion::error;
  MemberDescriptor m;
  std::string lib = library.empty() ? std::string(libname::kDefaultLibrary) : std::string(library);
  // Invalid names are reported through the status and nothing is logged, unlike the failures
  // further down.
  if (failed(host_member_descriptor(lib, member, "DATA", &m))) return lib_st::bad_name;
  const std::string name = upper_case(lib) + "." + upper_case(member);
  DsHandle ds = 0;
  Status s = xoopen(&ds, &m, ds_open::input);
  if (failed(s)) {
    // The status stays 0 although the open failed: the step counts as run, and the caller learns
    // of the failure from `completion` and the log.
    host_log_error("Format control data set " + name + " cannot be opened: " + host_status_text(s));
    return 0;
  }
  int32_t outcome = run_rows(ds, name);
  xoclose(ds, 0);
  if (completion) *completion = outcome;
  return 0;
}

Status host_run_submitted(std::string_view text, int32_t* completion) {
  if (completion) *completion = fproc_completion::error;
  std::string library, member;
  // A refused text returns before any data set is opened, with `completion` still at error.
  if (!parse_step(text, &library, &member)) {
    host_log_error(
        "The submitted statements were not run: only PROC FORMAT CNTLIN=library.member can be submitted, "
        "with valid library and member names.");
    return fproc_st::refused;
  }
  return host_format_cntlin(library, member, completion);
}

bool host_format_entry(std::string_view format, std::string* entry, std::string* type) {
  // The "@" is looked for before the "$", so "@$AGE" gives entry AGE with type "INFMTC  ". `type`
  // is set even when the rest of the name proves invalid, so use it only after a true result.
  const bool informat = !format.empty() && format.front() == '@';
  if (informat) format.remove_prefix(1);
  const bool character = !format.empty() && format.front() == '$';
  if (character) format.remove_prefix(1);
  *type = informat ? (character ? "INFMTC  " : "INFMT   ") : (character ? "FORMATC " : "FORMAT  ");
  return libname::field(format, libname::kMemberLength, entry) && !entry->empty();
}

Status host_format_stamp(std::string_view library, std::string_view catalog, std::string_view format, double* stamp) {
  if (!stamp) return file_st::bad_request;
  *stamp = 0;
  std::string entry, type, lib, cat;
  if (!host_format_entry(format, &entry, &type) || !libname::library(library, &lib) ||
      !libname::field(catalog, libname::kLibraryLength, &cat) || lib.empty() || cat.empty())
    return file_st::bad_request;
  // The type comes from the name's prefixes alone, so a character format written under TYPE C must
  // be asked for as "$AGE", not "AGE".
  const FileNameBlock b = file_name_block(lib, cat, entry, type, file_read);
  HostFile* f = nullptr;
  Status s = xhoopen(&b, &f);
  if (failed(s)) return s;
  std::vector<uint8_t> record(kLongestRecord);
  int32_t length = 0, id = 0;
  // Reads to the end, since the stamp is written after the other records. A record too long for
  // the buffer is skipped; any other failure ends the loop and becomes the result.
  for (;;) {
    s = xhoread(f, record.data(), kLongestRecord, &length, &id);
    if (status_is(s, st::end_of_file)) break;
    if (failed(s) && !status_is(s, file_st::record_too_long)) break;
    // Both the id and the 8-byte length must fit before the bytes are read as a double. An entry
    // without such a record gives status 0 and a stamp of 0.
    if (s == 0 && id == kFormatStampRecord && length == 8) *stamp = be::load_double(record.data());
  }
  xhoclos(f);
  // Reaching the end of the file is the normal way out, so it is turned into 0.
  return status_is(s, st::end_of_file) ? 0 : s;
}
