// The rows of the data step's ROWS statement: observations of a data set,
// formatted as the variables' formats say, and records of a CSV file. Both
// stream: one observation or record at a time goes to the receiver.
#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/datasets.h"
#include "host/services/datastep.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/tasks.h"
#include "host/services/text_services.h"

namespace {
constexpr int32_t kBestWidth = 12;
constexpr size_t kChunk = 64 * 1024;

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// The slot holds the raw value of the current observation. Its address is handed out in bind, so
// neither the slot nor the vector of variables may be resized after that.
struct Variable {
  VariableDescriptor descriptor{};
  std::string name, label;
  int64_t format = -1;  // a format handle, or -1: none
  int32_t width = 0;
  int32_t decimals = -1;
  std::vector<char> slot;
  bool numeric() const { return descriptor.type == ds_type::numeric; }
};

void find_format(Variable& v) {
  const VariableDescriptor& d = v.descriptor;
  v.width = d.format_width;
  // Decimals are taken over only when the variable has a format name or a width; otherwise they
  // stay -1.
  v.decimals = d.format_length > 0 || d.format_width > 0 ? d.format_decimals : -1;
  if (d.format_length > 0) {
    int64_t handle = -1;
    // A name that is not found leaves format at -1, and formatted then falls back to the default
    // form.
    if (!failed(xfrname(host_current_context(), d.format, d.format_length, kFormatLookup, nullptr, &handle)))
      v.format = handle;
    return;
  }
  // A width without a name is the plain fixed form (8.2).
  if (v.numeric() && d.format_width > 0)
    xfrname(host_current_context(), "F", 1, kFormatLookup, nullptr, &v.format);
}

// Tries the variable's own format first. Without one, or when it fails, a text is given as stored
// and a number in the best form of 12 characters, or as "." if that fails too.
std::string formatted(const Variable& v) {
  const bool numeric = v.numeric();
  const int32_t length = numeric ? 8 : v.descriptor.length;
  // Room for the wider of format width and stored length, but at least 64 bytes: width 8 gives 64,
  // width 200 gives 200.
  std::string out(static_cast<size_t>(std::max<int32_t>(std::max(v.width, length), 64)), ' ');
  FormatRequest r;
  r.value = v.slot.data();
  r.value_length = length;
  r.out = out.data();
  r.out_length = size32(out.size());
  r.context = host_current_context();
  r.flags = fmtreq::fit;
  if (v.format >= 0) {
    r.width = v.width;
    r.decimals = v.decimals;
    if (!failed(xffmt(v.format, &r))) return trimmed(std::string_view(out.data(), static_cast<size_t>(r.written)));
  }
  if (!numeric) return trimmed(std::string_view(v.slot.data(), static_cast<size_t>(length)));
  // The request still holds the value and the buffer set above; only the width and decimals change
  // for the fallback.
  r.width = kBestWidth;
  r.decimals = 99;
  if (failed(zfmt(&r))) return ".";
  return trimmed(std::string_view(out.data(), static_cast<size_t>(r.written)));
}

Status describe(DsHandle ds, std::vector<Variable>* vars) {
  DataSetInfo info{};
  if (Status s = xoinfo(ds, ds_info::variables, &info); failed(s)) return s;
  vars->resize(static_cast<size_t>(info.value));
  for (int32_t i = 0; i < static_cast<int32_t>(info.value); ++i) {
    Variable& v = (*vars)[static_cast<size_t>(i)];
    // Variable numbers start at 1, the vector's indexes at 0.
    if (Status s = xvname(ds, i + 1, &v.descriptor); failed(s)) return s;
    v.name.assign(v.descriptor.name, static_cast<size_t>(v.descriptor.name_length));
    v.label.assign(v.descriptor.label ? v.descriptor.label : "", static_cast<size_t>(v.descriptor.label_length));
    find_format(v);
    // The slot gets its final size here, before bind passes its address on.
    v.slot.assign(static_cast<size_t>(v.numeric() ? 8 : v.descriptor.length), ' ');
  }
  return 0;
}

// Opens a reader for the number of variables, gives it one slot per variable and completes it. The
// first failure skips the remaining steps, but the reader may be set by then, so the caller has to
// release it on failure too.
Status bind(DsHandle ds, std::vector<Variable>& vars, DsHandle* reader) {
  Status s = xvgeti(ds, size32(vars.size()), 0, reader);
  for (Variable& v : vars) {
    if (failed(s)) break;
    s = xvgetd(*reader, &v.descriptor, 0, v.slot.data(), size32(v.slot.size()));
  }
  if (!failed(s)) s = xvgete(*reader);
  return s;
}

Status send_observations(DsHandle ds, std::vector<Variable>& vars, bool header, RowReceiver& to) {
  std::vector<std::string> cells(vars.size());
  std::vector<bool> numeric(vars.size());
  for (size_t i = 0; i < vars.size(); ++i) numeric[i] = vars[i].numeric();
  if (header) {
    for (size_t i = 0; i < vars.size(); ++i) cells[i] = vars[i].label.empty() ? vars[i].name : vars[i].label;
    if (Status s = to.row(cells, numeric, true); failed(s)) return s;
  }
  DsHandle reader = 0;
  Status s = bind(ds, vars, &reader);
  while (!failed(s)) {
    const Status got = xoget(ds);
    // The end of the data leaves s at the success of the last step, so a data set without
    // observations also answers success.
    if (got == ds_st::end) break;
    // Both calls must succeed before the slots are formatted, as they would otherwise hold the
    // values of an earlier observation.
    if (failed(s = got) || failed(s = xyvget(reader, 0))) break;
    for (size_t i = 0; i < vars.size(); ++i) cells[i] = formatted(vars[i]);
    s = to.row(cells, numeric, false);
  }
  if (reader) xvgett(reader);
  return s;
}

// ---- CSV ----

bool valid_utf8(std::string_view t) {
  // Goes forward one character at a time; a length of 0 means that no valid character starts here.
  // An empty text passes.
  for (size_t i = 0; i < t.size();) {
    const size_t n = utf8_character_length(t.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// A field is numeric only if it reads as a number that is not a missing value.
bool looks_numeric(const std::string& text) {
  if (text.empty()) return false;
  double value = 0;
  return !failed(xfxin(text.data(), size32(text.size()), 0, 0, &value)) && !host_missing_char(value);
}

// Reads one record at a time from a stream of chunks.
class CsvReader {
 public:
  explicit CsvReader(std::ifstream& in) : in_(in) {}
  // 1: a record in `fields`; 0: the end; -1: a record that breaks the rules.
  int next(std::vector<std::string>* fields, int64_t* line, std::string* why) {
    fields->clear();
    *line = line_;
    if (!fill()) return 0;
    std::string field;
    // While quoted is set, commas and line ends are data. Once after_quote is set, only a comma, a
    // line end or the end of the file may follow.
    bool quoted = false, after_quote = false, any = false;
    for (;;) {
      if (!fill()) {
        if (quoted) return fail(why, "a quoted field is not closed");
        break;
      }
      const char c = buffer_[at_++];
      any = true;
      if (quoted) {
        if (c == '"') {
          // Two quotes in a row stand for one, so "a""b" gives a"b. Looking ahead may load the
          // next chunk, so a pair split between chunks is still recognized; c was copied out
          // before that.
          if (fill() && buffer_[at_] == '"') {
            field += '"';
            ++at_;
          } else {
            quoted = false;
            after_quote = true;
          }
        } else {
          // Line ends inside quotes are counted too, so later records report the right line.
          if (c == '\n') ++line_;
          field += c;
        }
        continue;
      }
      if (c == ',') {
        fields->push_back(std::move(field));
        field.clear();
        after_quote = false;
        continue;
      }
      if (c == '\r') {
        // The carriage return is dropped, and the line feed ends the record on the next pass.
        if (fill() && buffer_[at_] == '\n') continue;
        return fail(why, "a carriage return stands alone");
      }
      if (c == '\n') {
        ++line_;
        break;
      }
      if (after_quote) return fail(why, "characters follow a closing quote");
      if (c == '"') {
        if (!field.empty()) return fail(why, "a quote stands inside an unquoted field");
        quoted = true;
        continue;
      }
      field += c;
    }
    if (!any) return 0;
    // No comma follows the last field, so it is added here. An empty line thus gives a record with
    // one empty field.
    fields->push_back(std::move(field));
    // Checked on whole fields, so a character split between two chunks is seen in one piece.
    for (const std::string& f : *fields)
      if (!valid_utf8(f)) return fail(why, "the record is not UTF-8");
    return 1;
  }

 private:
  // Tells whether a byte is ready at at_. A used-up buffer is replaced by the next chunk, so no
  // position in the old one may be kept across a call. At the end of the file the read gives no
  // bytes and the answer is false.
  bool fill() {
    if (at_ < buffer_.size()) return true;
    buffer_.resize(kChunk);
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.resize(static_cast<size_t>(in_.gcount()));
    at_ = 0;
    return !buffer_.empty();
  }
  int fail(std::string* why, const char* what) {
    *why = what;
    return -1;
  }
  // Only a reference: the stream must outlive the reader.
  std::ifstream& in_;
  std::string buffer_;
  size_t at_ = 0;
  int64_t line_ = 1;
};
}  // namespace

Status datastep_dataset_rows(std::string_view library, std::string_view member, bool header, RowReceiver& to,
                             std::string* error) {
  MemberDescriptor name{};
  DsHandle ds = 0;
  Status s = host_member_descriptor(library, member, "DATA", &name);
  if (!failed(s)) s = xoopen(&ds, &name, ds_open::input);
  if (failed(s)) {
    *error = "The data set " + std::string(library) + "." + std::string(member) + " does not exist or cannot be read.";
    return dsrows::no_data;
  }
  std::vector<Variable> vars;
  s = describe(ds, &vars);
  if (!failed(s)) s = send_observations(ds, vars, header, to);
  // Closed whether or not the rows could be sent, as every path after a successful open comes
  // through here.
  xoclose(ds, 0);
  // A message that is already in error is kept.
  if (failed(s) && error->empty()) *error = "The rows of " + std::string(library) + "." + std::string(member) +
                                            " could not all be sent.";
  return s;
}

Status datastep_csv_rows(const std::string& path, bool header, RowReceiver& to, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "The file " + path + " cannot be opened.";
    return dsrows::no_file;
  }
  CsvReader reader(in);
  std::vector<std::string> fields;
  std::vector<bool> numeric;
  int64_t line = 0;
  std::string why;
  bool first = true;
  for (;;) {
    const int got = reader.next(&fields, &line, &why);
    if (got == 0) return 0;
    if (got < 0) {
      *error = "The file " + path + " has a malformed record at line " + std::to_string(line) + ": " + why + ".";
      return dsrows::bad_record;
    }
    const bool head = first && header;
    first = false;
    // Set anew for each record, as records may differ in their number of fields; in a head row no
    // column is marked numeric.
    numeric.assign(fields.size(), false);
    if (!head)
      for (size_t i = 0; i < fields.size(); ++i) numeric[i] = looks_numeric(fields[i]);
    // A receiver's failure stops the reading and is returned as it is, with error left unchanged.
    if (Status s = to.row(fields, numeric, head); failed(s)) return s;
  }
}
