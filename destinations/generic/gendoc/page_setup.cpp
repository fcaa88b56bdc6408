// init_global, term_global and get_registry.
#include "destinations/generic/include/gendoc/page_setup.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "yol/include/file_notice.h"

namespace {
constexpr int32_t kTable = 580;
constexpr char kPages[] = "YOL_GENDOC_PAGES";
constexpr char kPageNumber[] = "YOL_PSO_PAGENUMBER";
constexpr char kPrinting[] = "CORE\\PRINTING";
// The "%*s" is not a printf format here: the readers below replace these three characters with the
// printer name, so for PDF the key ends in PRINTERS\PDF\ADVANCED.
constexpr char kAdvanced[] = "CORE\\PRINTING\\PRINTERS\\%*s\\ADVANCED";
constexpr char kOutput[] = "CORE\\PRINTING\\PRINTERS\\%*s\\PRINTER SETUP\\OUTPUT";
// get_registry passes this size for every read, whatever the caller's buffer is. A buffer handed
// to it for reading must have at least this many bytes.
constexpr int32_t kRegistryRoom = 2048;
constexpr int32_t kPrinterNameRoom = 1024;
constexpr int32_t kReusable = 0x201FF;  // explicit bits that ask for something new

// The view borrows the record's text, so it must not be used after that string is set again or
// freed. A string without text gives an empty view.
std::string_view view(const GenString& s) {
  return s.text ? std::string_view(s.text, static_cast<size_t>(s.length)) : std::string_view();
}
// The string is given the record's own pool, the same one destroy frees it with.
void set_text(PageGlobals* g, GenString* s, std::string_view t) {
  set_gen_string(nullptr, g->pool, s, t.data(), size32(t.size()), kNoSplit, genflag::verbatim);
}

TaskContext* context_of() { return host_current_context(); }

// Takes the length from the array type, less the terminating zero, so "YOL_GENDOC_PAGES" gives 16.
// It works for arrays only; a char pointer does not compile.
template <size_t N>
int32_t name_length(const char (&)[N]) {
  return static_cast<int32_t>(N - 1);
}

// The set-ups of a context form a doubly linked list whose first record is stored as a named
// value, its pointer carried as an integer. A missing name means that there is no set-up yet.
PageGlobals* chain_head() {
  int64_t v = 0;
  if (xytngl(context_of(), 0, kPages, name_length(kPages), &v) != 0) return nullptr;
  return reinterpret_cast<PageGlobals*>(v);
}

// With the last record gone the name itself is removed, so no stale pointer stays behind in the
// context.
void publish_head(PageGlobals* head) {
  if (head) xytnsl(context_of(), 1, kPages, name_length(kPages), reinterpret_cast<int64_t>(head));
  else xytnr(context_of(), kPages, name_length(kPages));
}

// A refusal of contradictory options: message 334 naming both.
Status conflict(const char* first, const char* second) {
  xpmlog(kTable, 334, {first, second});
  return st::reported;
}

const char* first_kind(int32_t flags) {
  if (flags & pgopt::postscript) return "PS";
  if (flags & pgopt::pdf) return "PDF";
  if (flags & pgopt::pcl) return "PCL";
  if (flags & pgopt::display) return "DISPLAY";
  return nullptr;
}

// The options checked against each other (steps 5 to 10 of a set-up).
Status check_options(PageGlobals* g, const GlobalRequest& r, int32_t* flags, bool has_printer) {
  // The work is done on a copy, and the caller's flags change only at the end: a conflict leaves
  // them as they were, though the printer name in the record may already be set.
  int32_t f = *flags;
  // PDF output turns the marks on by itself, so asking for both by name is refused. Marks alone,
  // without a printer, imply PostScript, which then counts as the chosen kind below.
  if ((f & pgopt::pdf) && (r.explicit_mask & pgopt::pdf_marks) && (f & pgopt::pdf_marks))
    return conflict("PDF", "PDFMARK");
  if (f & pgopt::pdf) f |= pgopt::pdf_marks;
  else if ((f & pgopt::pdf_marks) && !has_printer) f |= pgopt::postscript;
  // Without marks there is nothing to hang bookmarks on: the list goes to 0, and bookmark
  // generation survives only if a table of contents was asked for.
  if (!(f & pgopt::pdf_marks)) {
    g->bookmark_list = 0;
    f &= ~pgopt::marks_extra;
    if (!(f & (pgopt::contents | pgopt::marks_extra))) f &= ~pgopt::bookmark_gen;
  }
  const int32_t kinds[] = {pgopt::postscript, pgopt::pdf, pgopt::pcl, pgopt::display};
  // A named printer counts as a kind, so one kind flag plus PRINTER= already makes two and is
  // refused.
  int32_t count = has_printer ? 1 : 0;
  for (int32_t k : kinds) count += (f & k) ? 1 : 0;
  if (count > 1) {
    // The second name is looked for from the other end than first_kind does, so the two differ:
    // PostScript with PCL reports "PS" and "PCL".
    const char* second = has_printer ? "PRINTER=" : (f & pgopt::display) ? "DISPLAY" : (f & pgopt::pcl) ? "PCL" : "PDF";
    return conflict(first_kind(f), second);
  }
  if (first_kind(f) && (f & pgopt::host_printing)) return conflict(first_kind(f), "PRINTER=");
  if ((f & pgopt::display) && !r.file.empty()) return conflict("DISPLAY", "FILE=");
  // The comma operator keeps both actions under the if. At most one kind is left at this point, so
  // only one of these three lines can set the printer.
  if (f & pgopt::postscript) f |= pgopt::own_drivers, set_text(g, &g->printer, "POSTSCRIPT");
  if (f & pgopt::pdf) f |= pgopt::own_drivers, set_text(g, &g->printer, "PDF");
  if (f & pgopt::pcl) f |= pgopt::own_drivers, set_text(g, &g->printer, "PCL5");
  if (f & pgopt::pdf_marks) {
    if (f & pgopt::host_printing) return conflict("HOST", "PDFMARK");
    f |= pgopt::own_drivers;
  }
  // The default: a request that settled on neither way of printing uses its own drivers. It has to
  // come after the kinds and marks, which choose that way themselves.
  if (!(f & (pgopt::host_printing | pgopt::own_drivers))) f |= pgopt::own_drivers;
  if (f & pgopt::measurement) {
    if (has_printer) return conflict("<MEASURE> ", "PRINTER=");
    // The most specific measuring flag names the printer; with several set, RTF wins over HTML and
    // HTML over LaTeX.
    const char* name = (f & pgopt::rtf_measure)    ? "RTF MEASUREMENT"
                       : (f & pgopt::html_measure) ? "HTML MEASUREMENT"
                       : (f & pgopt::latex_measure) ? "LATEX MEASUREMENT"
                                                    : "MEASUREMENT";
    if (f & pgopt::own_drivers) set_text(g, &g->printer, name);
  }
  if ((f & pgopt::host_printing) && (f & pgopt::own_drivers)) return conflict("HOST", "QUV");
  if (f & pgopt::host_printing) xpmlog(kTable, 361, {std::string(r.identification)});
  *flags = f;
  return 0;
}

// A failure is logged by get_registry and gives an empty text; registry_quiet is the variant for
// values that may well be absent.
std::string registry_text(PageGlobals* g, const char* key, std::string_view name, std::string_view value) {
  char buffer[kRegistryRoom];
  int32_t length = 0;
  if (failed(get_registry(g, key, name, value, buffer, &length, 0))) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

// A registry value read quietly: false when the key or value is absent.
bool registry_int(PageGlobals* g, const char* format, std::string_view name, std::string_view value, int32_t* out);

// The printer and the output file the printer-path option names: a plain
// printer name, or a target text this system wrote there, ("name" FILEREF) or
// ("name" "path"). Two quotes in a row inside quotes stand for one.
struct OptionTarget {
  std::string printer;
  std::string file;
  bool quoted_file = false;
  bool has_file = false;
};

// Example: ("My Printer" "out.pdf") gives the printer My Printer and a quoted file, taken as a
// path; (PDF OUTREF) gives the printer PDF and a bare word, taken as a fileref. Text after the
// closing parenthesis is not looked at.
bool parse_target(std::string_view t, OptionTarget* out) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  // On entry i stands on the opening quote. For a doubled quote one character is stored and i
  // moves once here and once in the loop, so "a""b" reads as a"b. False means that the closing
  // quote never came.
  auto quoted = [&](char q, std::string* into) {
    for (++i; i < t.size(); ++i) {
      if (t[i] != q) into->push_back(t[i]);
      else if (i + 1 < t.size() && t[i + 1] == q) into->push_back(t[i++]);
      else {
        ++i;
        return true;
      }
    }
    return false;
  };
  if (t.empty() || t[0] != '(') {
    host_log_error("option missing lparen: the printer path option's target does not start with \"(\".");
    return false;
  }
  ++i;
  blanks();
  if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
    // With the quote left open i is at the end of the text, so the check for the closing
    // parenthesis below reports the error.
    if (!quoted(t[i], &out->printer)) i = t.size();
  } else {
    while (i < t.size() && t[i] != ' ' && t[i] != ')') out->printer.push_back(t[i++]);
  }
  blanks();
  if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
    if (!quoted(t[i], &out->file)) i = t.size();
    out->quoted_file = out->has_file = true;
  } else if (i < t.size() && t[i] != ')') {
    while (i < t.size() && t[i] != ' ' && t[i] != ')') out->file.push_back(t[i++]);
    out->has_file = true;
  }
  blanks();
  // Every malformed ending arrives here, because the steps above stop at the end of the text
  // instead of failing themselves.
  if (i >= t.size() || t[i] != ')') {
    host_log_error("option missing rparen: the printer path option's target does not end with \")\"; the "
                   "destination is not opened.");
    return false;
  }
  return true;
}

// The reverse of the quote handling in parse_target: a quote inside the text is doubled, so that
// build_target's text can be read back unchanged.
std::string quote_doubled(std::string_view text) {
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// The field has a fixed width, is padded with blanks and has no terminating zero. A longer name is
// cut, which is why choose_file also checks the length.
void set_fileref(PageGlobals* g, std::string_view name) {
  std::memset(g->fileref, ' ', sizeof g->fileref);
  std::memcpy(g->fileref, name.data(), name.size() < sizeof g->fileref ? name.size() : sizeof g->fileref);
}

// The printer-path option (step 12): its printer when none is given, its file
// when no file text is.
Status read_path_option(PageGlobals* g, const GlobalRequest& r, int32_t* flags, std::string* device_file) {
  char option[kRegistryRoom];
  int32_t length = 0;
  Status s = xyrcgef(option::printer_path, option, sizeof option, &length);
  if (s == option::unknown) length = 0;  // no value set
  else if (failed(s)) {
    xebug("Unable to get PRINTERPATH and/or SYSPRINT option: %d", static_cast<int>(s));
    return st::reported;
  }
  const std::string_view value(option, static_cast<size_t>(length));
  // An option of one character or none counts as no value: neither printer nor file is taken from
  // it.
  if (length <= 1) return 0;
  if (value[0] == '(') {
    OptionTarget t;
    if (!parse_target(value, &t)) return st::reported;
    // The option only fills a gap. A printer set from the request or from a kind flag stays.
    if (g->printer.length == 0) set_text(g, &g->printer, t.printer);
    if (r.file.empty()) {
      *flags &= ~(pgopt::fileref | pgopt::path);
      // Both file flags were cleared just before, so exactly one is set if the target names a file
      // and none if it does not.
      if (t.has_file) *device_file = t.file, *flags |= t.quoted_file ? pgopt::path : pgopt::fileref;
    }
    return 0;
  }
  if (g->printer.length == 0) {
    // The printer named by the option: a user's text, so an overlong one is
    // an answer, not the end of the program.
    if (length > kPrinterNameRoom) {
      host_log_error("PRINTER in option overlong: the printer path option names a printer longer than 1024 "
                     "bytes; the destination is not opened.");
      return st::reported;
    }
    set_text(g, &g->printer, value);
  }
  char device[8];
  std::memset(device, ' ', sizeof device);
  // The name comes back in eight characters padded with blanks; the padding is trimmed below, and
  // a name of blanks only counts as none.
  yugdqnm(nullptr, device);
  std::string_view name(device, sizeof device);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // A name obtained this way is a fileref, so the path flag has to go, or choose_file would have
  // two readings of the same text.
  if (r.file.empty() && !name.empty()) {
    *device_file = std::string(name);
    *flags = (*flags | pgopt::fileref) & ~pgopt::path;
  }
  return 0;
}

// A registry text read quietly: empty when the key or value is absent.
std::string registry_quiet(PageGlobals* g, const char* format, std::string_view name, std::string_view value);

// The output file (step 15): a fileref named, a path given a fileref of its
// own, or the registry printer's output; a fileref is resolved to its path.
Status choose_file(PageGlobals* g, std::string_view file, int32_t* flags) {
  int32_t& f = *flags;
  // The length is tested before the lookup, so a name cut by set_fileref is never resolved as if
  // it were another, shorter fileref.
  if ((f & pgopt::fileref) && !file.empty()) {
    set_fileref(g, file);
    std::string path;
    if (file.size() > sizeof g->fileref || failed(xxrpath(g->fileref, &path))) {
      xpmlog(kTable, 342, {std::string(file)});
      return st::reported;
    }
    set_text(g, &g->file_path, path);
    return 0;
  }
  // A fileref flag with an empty name also gets here and is dropped, so the later steps do not
  // write a blank fileref into the target.
  f &= ~pgopt::fileref;
  if ((f & pgopt::path) && !file.empty()) {
    char ref[8];
    std::memset(ref, ' ', sizeof ref);
    // The fileref goes in blank and is filled by the call; if it is still blank afterwards none
    // was given, which is a failure just as an error status is.
    if (failed(xxrasgn(ref, file)) || ref[0] == ' ') {
      xpmlog(kTable, 343, {std::string(file)});
      return st::reported;
    }
    std::memcpy(g->fileref, ref, sizeof ref);
    // Marks the fileref as one made here, so that destroy gives it back. A fileref named by the
    // user is not marked and stays assigned.
    g->fileref_assigned = 1;
    set_text(g, &g->file_path, file);
    return 0;
  }
  f &= ~pgopt::path;
  if (!(f & pgopt::own_drivers)) return 0;
  std::string type = registry_quiet(g, kOutput, view(g->printer), "Device type");
  // Brings the type to exactly eight upper-case characters for the comparison: "Disk" becomes DISK
  // and four blanks, while a longer type such as "Diskette" does not match.
  type.resize(8, ' ');
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string destination = registry_quiet(g, kOutput, view(g->printer), "Destination");
  // Only a disk destination is a file; any other is the printer's own queue.
  if (type == "DISK    " && !destination.empty()) {
    set_text(g, &g->file_path, destination);
    f |= pgopt::path;
  }
  return 0;
}

// The text written to the printer-path option while the device opens (step 16).
void build_target(PageGlobals* g) {
  // For the printer PDF and the path out.pdf this gives ("PDF" "out.pdf"). A fileref is written
  // bare with its padding, and parse_target ends it at the first blank.
  std::string t = "(" + quote_doubled(view(g->printer));
  if (g->flags & pgopt::fileref) t += " " + std::string(g->fileref, sizeof g->fileref);
  else if (g->file_path.length > 0) t += " " + quote_doubled(view(g->file_path));
  set_text(g, &g->target, t + ")");
}

// The printer, its kind and the output file (steps 11 to 15).
Status choose_printer(PageGlobals* g, const GlobalRequest& r, int32_t* flags) {
  int32_t& f = *flags;
  const bool own = f & pgopt::own_drivers;
  // init_global hands the caller the opposite of this value as its host printing answer.
  g->raw_permission = own ? 1 : 0;
  if (!r.printer.empty()) set_text(g, &g->printer, r.printer);
  if (!own) {
    // Both refused options are logged before the return, so a user who gave the two sees them in
    // one run.
    if (!r.printer.empty()) xpmlog(kTable, 333, {"PRINTER="});
    if (!r.file.empty()) xpmlog(kTable, 333, {"FILE="});
    return r.printer.empty() && r.file.empty() ? 0 : st::reported;
  }
  // A measuring set-up does not take the requested file. Otherwise a file without the fileref flag
  // is a path.
  std::string file((f & pgopt::measurement) ? std::string_view() : r.file);
  if (!file.empty() && !(f & pgopt::fileref)) f |= pgopt::path;
  if (Status s = read_path_option(g, r, flags, &file); failed(s)) return s;
  // The order of preference is the request, the kind flag, the printer-path option, the registry's
  // default printer and at last POSTSCRIPT. Looking up the default any earlier would hide the
  // option.
  if (g->printer.length == 0 && !(f & pgopt::measurement)) {
    std::string name = registry_text(g, kPrinting, "", "Default Printer");
    set_text(g, &g->printer, name.empty() ? "POSTSCRIPT" : name);
  }
  // The registry driver of the printer decides the kind first. The flags and the file's ending
  // below are used only when it gives none of the three.
  g->kind = pgkind::unknown;
  const std::string driver = registry_quiet(g, kAdvanced, view(g->printer), "Driver");
  if (driver.size() == 8) {
    if (driver == "QUVPDPSL") g->kind = pgkind::postscript;
    else if (driver == "QUVPDPCL") g->kind = pgkind::pcl;
    else if (driver == "QUVPDPDF") g->kind = pgkind::pdf;
  }
  // A driver of none of the three kinds cannot write the marks.
  if ((f & pgopt::pdf_marks) && !driver.empty() && g->kind == pgkind::unknown)
    xpmlog(kTable, 339, {std::string(view(g->printer))});
  // Has to run before the ending is looked at, since it is what fills file_path.
  if (Status s = choose_file(g, file, flags); failed(s)) return s;
  if (g->kind == pgkind::unknown) {
    // Named kinds first, then the file's ending.
    if (f & pgopt::pdf) g->kind = pgkind::pdf;
    else if (f & pgopt::pcl) g->kind = pgkind::pcl;
    else if (f & pgopt::postscript) g->kind = pgkind::postscript;
    std::string path(view(g->file_path));
    for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the last letters are compared, after lowering the case: REPORT.PDF is PDF and job.lj is
    // PCL. Any other path is PostScript, and without a path the kind stays unknown.
    if (g->kind == pgkind::unknown && !path.empty()) {
      if (path.ends_with("pdf")) g->kind = pgkind::pdf;
      else if (path.ends_with("pcl") || path.ends_with("lj")) g->kind = pgkind::pcl;
      else g->kind = pgkind::postscript;
    }
  }
  // build_target reads the flags from the record and not from the local copy, so they are stored
  // first.
  g->flags = f;
  build_target(g);
  return 0;
}

// The printer-path option names the target while the device opens (step 17);
// SYSPRINT and PRINTDEVICE are kept to be put back after the open.
struct PathOption {
  // Both restore functions look at this alone. It is set only after the option was really changed,
  // so a set-up that failed earlier puts nothing back.
  bool changed = false;
  std::string old;
  // Tells an option that had no value from one that was empty; each is put back as it was.
  bool old_set = false;
  std::string saved[2];
  bool saved_set[2] = {false, false};
};

// Any failure to read counts as having no value.
std::optional<std::string> option_text(int32_t number) {
  char buffer[kRegistryRoom];
  int32_t length = 0;
  if (failed(xyrcgef(number, buffer, sizeof buffer, &length))) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(length));
}

void put_option(int32_t number, bool set, const std::string& text) {
  // A null text with the length -1 stands for no value, as opposed to an empty text with the
  // length 0.
  xyrcsef(number, set ? text.data() : nullptr, set ? size32(text.size()) : -1);
}

Status set_path_option(PageGlobals* g, PathOption* p) {
  if (!(g->flags & pgopt::own_drivers)) return 0;
  const std::optional<std::string> now = option_text(option::printer_path);
  // If the option already holds the target nothing is written, and changed stays false, so there
  // is nothing to put back later.
  if (now && *now == view(g->target)) {
    int64_t generic = 0;
    xyrngef(option::generic, &generic);
    if (!generic && !(g->flags & pgopt::measurement)) xpmlog(kTable, 391);
    return 0;
  }
  const int32_t kept[2] = {option::sysprint, option::printdevice};
  // Read before the printer path is set, so the values kept are those from before the change.
  // Index 0 is SYSPRINT and 1 is PRINTDEVICE, the order restore_kept_options relies on.
  for (int32_t k = 0; k < 2; ++k)
    if (auto v = option_text(kept[k])) p->saved[k] = *v, p->saved_set[k] = true;
  p->old_set = now.has_value();
  if (now) p->old = *now;
  const std::string target(view(g->target));
  if (failed(xyrcsef(option::printer_path, target.data(), size32(target.size())))) {
    xpmlog(kTable, 327, {std::string(view(g->printer))});
    return st::reported;
  }
  p->changed = true;
  g->path_option = option::printer_path;
  return 0;
}

void restore_kept_options(const PathOption& p) {
  // Depends on changed still being true, so it has to run before restore_path_option, which clears
  // it.
  if (!p.changed) return;
  put_option(option::sysprint, p.saved_set[0], p.saved[0]);
  put_option(option::printdevice, p.saved_set[1], p.saved[1]);
}

Status restore_path_option(PageGlobals* g, PathOption* p) {
  if (!p->changed) return 0;
  // Cleared before the write, so a second call does nothing even if putting the option back
  // failed.
  p->changed = false;
  g->path_option = 0;
  return xyrcsef(option::printer_path, p->old_set ? p->old.data() : nullptr,
                 p->old_set ? size32(p->old.size()) : -1);
}

void save_and_set(PageGlobals* g, const char* key, std::string_view name, std::string_view value, int32_t* saved,
                  int32_t* changed, int32_t to) {
  // A value the registry does not have is not created: saved is marked unset and changed stays 0,
  // so restore leaves the key alone.
  if (!registry_int(g, key, name, value, saved)) {
    *saved = kRegistryUnset;
    return;
  }
  char data[4];
  std::memcpy(data, &to, 4);
  int32_t length = 4;
  // The change is noted only if the write succeeded; otherwise restore would write a value that
  // was never replaced.
  if (!failed(get_registry(g, key, name, value, data, &length, 1))) *changed = 1;
}

void restore(PageGlobals* g, const char* key, std::string_view name, std::string_view value, int32_t saved,
             int32_t* changed) {
  // Needs both a successful change and an old value. The flag is cleared afterwards, so calling it
  // twice writes once.
  if (!*changed || saved == kRegistryUnset) return;
  char data[4];
  std::memcpy(data, &saved, 4);
  int32_t length = 4;
  get_registry(g, key, name, value, data, &length, 1);
  *changed = 0;
}

// Runs after choose_printer, because the compression key contains the printer's name.
void set_registry(PageGlobals* g, const GlobalRequest& r) {
  if (!(g->flags & pgopt::own_drivers)) return;
  save_and_set(g, kPrinting, "", "Messages", &g->saved_messages, &g->messages_changed, 0);
  int64_t generic = 0;
  xyrngef(option::generic, &generic);
  // The requested level comes first; otherwise the level is 0 with the generic option on and 6
  // without it.
  const int32_t level = r.compression != kRegistryUnset ? r.compression : generic ? 0 : 6;
  save_and_set(g, kAdvanced, view(g->printer), "Compression Level", &g->saved_compression,
               &g->compression_changed, level);
  // Message 611 tells the user that the requested level has no effect, because this printer has no
  // such registry value to change.
  if (r.compression != kRegistryUnset && g->saved_compression == kRegistryUnset)
    xpmlog(kTable, 611, {"Compression Level"});
}

void put_back_registry(PageGlobals* g) {
  restore(g, kPrinting, "", "Messages", g->saved_messages, &g->messages_changed);
  // The key is built from the printer name again, so this has to run while the record still holds
  // the same name.
  restore(g, kAdvanced, view(g->printer), "Compression Level", g->saved_compression, &g->compression_changed);
}

constexpr char kAnyGlobal[] = "YOL_ANY_GLOBAL";
constexpr char kEasel[] = "YOL_EASEL";
constexpr char kDeviceInfo[] = "YOL_DEVICE_INFO";

// A null value removes the name instead of storing a null pointer under it.
template <size_t N>
void name_value(const char (&name)[N], const void* value) {
  if (value) xytnsl(context_of(), 1, name, name_length(name), reinterpret_cast<int64_t>(value));
  else xytnr(context_of(), name, name_length(name));
}

// The newest set-up's record, device and device information are named values
// of the context; the record remembers the set-up they named before.
void publish_device(PageGlobals* g) {
  // The old value is read before it is overwritten; it is the only trace of the set-up that
  // withdraw_device goes back to.
  int64_t previous = 0;
  if (xytngl(context_of(), 0, kAnyGlobal, name_length(kAnyGlobal), &previous) == 0)
    g->any_previous = reinterpret_cast<PageGlobals*>(previous);
  name_value(kAnyGlobal, g);
  name_value(kEasel, g->drawing_device);
  name_value(kDeviceInfo, g->device_info);
}

// A record going: the named values go back to the set-up before it, and a
// later record that remembers it remembers that one instead.
void withdraw_device(PageGlobals* g) {
  // If a later set-up holds the names they are left alone, and only the links between the records
  // are mended.
  int64_t current = 0;
  if (xytngl(context_of(), 0, kAnyGlobal, name_length(kAnyGlobal), &current) == 0 &&
      reinterpret_cast<PageGlobals*>(current) == g) {
    PageGlobals* before = g->any_previous;
    name_value(kAnyGlobal, before);
    name_value(kEasel, before ? before->drawing_device : nullptr);
    name_value(kDeviceInfo, before ? before->device_info : nullptr);
  }
  // With A, B and C set up in turn, dropping B makes C remember A. Without this step C would later
  // publish a pointer to freed memory.
  for (PageGlobals* other = chain_head(); other; other = other->next)
    if (other->any_previous == g) other->any_previous = g->any_previous;
  g->any_previous = nullptr;
}

// Why the device refused its file: the system's reason the file's folder
// cannot take it, in the words the other destinations give.
std::string folder_refusal(std::string_view path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent part, so the current folder is tested.
  if (folder.empty()) folder = ".";
  // Creating a file needs both write and search permission on the folder. errno is read at once,
  // before another call can change it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "its folder cannot be written";
}

// Resolution, page and margins from the device.
Status open_device(PageGlobals* g, int32_t resolution) {
  yugpini();
  int32_t open_flags = (g->flags & pgopt::display) ? gdev::display : 0;
  if (g->flags & pgopt::measurement) open_flags |= gdev::measuring;
  PrinterDevice* device = nullptr;
  Status s = yuggpre(open_flags, &device);
  if (s == gdev::no_printer) {
    xpmlog(kTable, 236);
    return st::reported;
  }
  if (host_file_log_refusal(s)) return st::reported;
  if (s == gdev::bad_target) {
    xpmlog(kTable, 90, {std::string(view(g->file_path)), folder_refusal(view(g->file_path))});
    return st::reported;
  }
  if (failed(s) || !device) {
    xebug("No printer, but non-error return from xuggpre");
    return st::reported;
  }
  // Both pointers may name one device, so whoever closes them has to compare them first, as
  // destroy does, or it would be closed twice.
  g->drawing_device = device;
  g->measuring_device = device;  // the same device draws and measures
  // Stops the build if the description ever outgrows the record's field, which the copy below
  // would otherwise overrun.
  static_assert(sizeof(PrinterDescription) <= sizeof g->device_info);
  PrinterDescription info;
  if (!failed(yuggpdb(device, &info))) std::memcpy(g->device_info, &info, sizeof info);
  double px = 0, py = 0, width = 0, height = 0;
  yuginfo(device, &px, &py, &width, &height);
  // The device answers in pixels per millimetre: 11.811 * 25.4 + 0.5 is cut to 300 per inch.
  g->res_x = static_cast<int32_t>(px * 25.4 + 0.5);
  g->res_y = static_cast<int32_t>(py * 25.4 + 0.5);
  g->res_mean = (g->res_x + g->res_y) / 2;
  g->scale_x = g->scale_y = 1;
  // A requested resolution replaces the device's, and the scales carry the page over: from 600 to
  // 300 the scale is 0.5, so a page 5100 wide becomes 2550. The test for positive values keeps the
  // divisions from dividing by zero.
  if (resolution > 0 && g->res_x > 0 && g->res_y > 0) {
    g->scale_x = static_cast<double>(resolution) / g->res_x;
    g->scale_y = static_cast<double>(resolution) / g->res_y;
    g->res_x = g->res_y = g->res_mean = resolution;
  }
  g->page_width = static_cast<int32_t>(width * g->scale_x);
  g->page_height = static_cast<int32_t>(height * g->scale_y);
  // The sides are left, top, right and bottom, so an even k is measured across and an odd one
  // down.
  for (int32_t k = 0; k < 4; ++k) {
    double asked = -1, least = 0;
    yugdqpo(device, 8 + k, &asked);
    yugdqpo(device, 19 + k, &least);
    const double ppmm = (k % 2 == 0 ? px : py) * (k % 2 == 0 ? g->scale_x : g->scale_y);
    // A negative answer means that no margin was asked for, and a quarter of an inch is taken: 75
    // at 300 per inch.
    const int32_t wanted = asked < 0 ? g->res_mean / 4 : static_cast<int32_t>(std::lround(asked * ppmm));
    const auto minimum = static_cast<int32_t>(std::lround(least * ppmm));
    // The device's minimum always wins over a smaller wish. It is also kept as the offset, which
    // settle_page_area subtracts from its margins.
    g->margins[k] = wanted > minimum ? wanted : minimum;
    g->offsets[k] = minimum;
  }
  // The paper is the page less what the device cannot print on: 2550 with offsets of 75 on both
  // sides leaves 2400.
  g->paper_width = g->page_width - g->offsets[0] - g->offsets[2];
  g->paper_height = g->page_height - g->offsets[1] - g->offsets[3];
  g->printable_width = g->paper_width;
  g->printable_height = g->paper_height;
  g->default_size = g->res_x / 7;
  // Preset to a value other than 2, so if the call leaves it unset the colour mode is not changed.
  int32_t mode = 3;
  yugstat(device, &mode);
  if (mode == 2) g->colour_mode = 2;
  if (g->file_path.length > 0) send_xam(g, filenotice::opened);
  // Comes last, when the record holds both the device and its description, which are published
  // along with it.
  publish_device(g);
  return 0;
}

// A measuring set-up taken again measures on a device of its own; the first
// one goes on drawing.
void open_measuring_device(PageGlobals* g) {
  // Does nothing if measuring already has its own device or none is open. If the second open
  // fails, measuring goes on with the drawing device.
  if (g->measuring_device != g->drawing_device || !g->drawing_device) return;
  PrinterDevice* device = nullptr;
  if (!failed(yuggpre(gdev::measuring, &device)) && device) g->measuring_device = device;
}

void unlink(PageGlobals* g) {
  PageGlobals* head = chain_head();
  // The neighbours are joined before the record's own links are cleared. A record at the front
  // passes its place to the next one, or removes the name if there is none.
  if (g->previous) g->previous->next = g->next;
  if (g->next) g->next->previous = g->previous;
  if (head == g) publish_head(g->next);
  g->previous = g->next = nullptr;
  if (!(g->flags & pgopt::measurement)) xytnr(context_of(), kPageNumber, name_length(kPageNumber));
}

void report(PageGlobals* g) {
  if (g->flags & pgopt::measurement) return;
  const std::string id(view(g->identification));
  const int32_t pages = g->pages[0];
  if (pages <= 0) {
    xpmlog(kTable, 384, {id});
    return;
  }
  int64_t generic = 0;
  xyrngef(option::generic, &generic);
  const std::string path = generic ? "(GENERIC in effect - filepath suppressed)" : std::string(view(g->file_path));
  // The number is built from two facts: 380 for several pages with a path, 381 for one page with a
  // path, 382 and 383 for the same without a path. No pages at all was answered above with 384.
  xpmlog(kTable, 380 + (g->file_path.length == 0 ? 2 : 0) + (pages == 1 ? 1 : 0), {id, std::to_string(pages), path});
}

// Used by destroy for a record that has no release function of its own.
void (*engine_release_hook)(PageGlobals*) = nullptr;

// Everything a record holds goes; its pool last. The file is closed before
// anything claims it: its pages are reported (`report_pages`) and the file
// announced as finished only when it was written whole. Answers the close.
Status destroy(PageGlobals* g, bool report_pages = false) {
  if (!g->release_engine) g->release_engine = engine_release_hook;
  // The names and registry values are put back first, while the record, its printer name and its
  // devices still exist. The engine is released before the devices are closed.
  withdraw_device(g);
  put_back_registry(g);
  if (g->release_engine) g->release_engine(g);
  // Only a separate measuring device is closed here; the shared one is closed once, as the drawing
  // device.
  if (g->measuring_device && g->measuring_device != g->drawing_device)
    yuggcls(static_cast<PrinterDevice*>(g->measuring_device));
  Status closed = 0;
  if (g->drawing_device) {
    closed = host_device_close(static_cast<PrinterDevice*>(g->drawing_device));
    g->drawing_device = g->measuring_device = nullptr;
    // A file that could not be written whole is gone: say so rather than claim it.
    if (closed == gdev::write_failed)
      xpmlog(kTable, 90, {std::string(view(g->file_path)), "it could not be written whole"});
    else if (!failed(closed) && g->file_path.length > 0)
      send_xam(g, filenotice::finished);
  }
  if (report_pages && !failed(closed)) report(g);
  // Only after the close, because the open device writes through this fileref.
  if (g->fileref_assigned) xxrdasg(g->fileref);
  // The record's reference to the string manager leaves the manager's chain
  // before the record's memory goes (a renewed document drops its record
  // while the adapter's manager lives on).
  obj_ref_unlink(&g->string_manager);
  // The record lies in its own pool, so the pointer is copied out first. After the pool is deleted
  // nothing may be read through g, and the answer comes from a local.
  Pool* pool = g->pool;
  for (GenString* s : {&g->file_path, &g->printer, &g->target, &g->path_option_old, &g->scratch, &g->title,
                       &g->second_text, &g->identification, &g->subject, &g->keywords, &g->author})
    free_gen_string(pool, s);
  xmpoold(pool);
  return closed;
}

// One message for each case: 326 for the display, 323 for printer and file, 324 for a printer
// only, 322 for a file only, 325 for neither. Measuring stays silent.
void note_output(PageGlobals* g) {
  if (g->flags & pgopt::measurement) return;
  const bool printer = g->printer.length > 0, path = g->file_path.length > 0;
  const std::string p(view(g->printer)), f(view(g->file_path));
  if (g->flags & pgopt::display) xpmlog(kTable, 326);
  else if (printer && path) xpmlog(kTable, 323, {p, f});
  else if (printer) xpmlog(kTable, 324, {p});
  else if (path) xpmlog(kTable, 322, {f});
  else xpmlog(kTable, 325);
}

PageGlobals* make_record(const GlobalRequest& r) {
  // Each record has a pool of its own that holds the record too, so deleting the pool ends both.
  // If the record cannot be allocated the empty pool is deleted at once.
  Pool* pool = wmrpc(40960, 10240, 0, context_of());
  if (!pool) return nullptr;
  auto* g = static_cast<PageGlobals*>(pool_alloc(pool, sizeof(PageGlobals)));
  if (!g) {
    xmpoold(pool);
    return nullptr;
  }
  g->self = g;
  g->pool = pool;
  g->context = context_of();
  g->anchor = r.anchor;
  g->document = r.document;
  g->uses = 1;
  g->first_setup = 1;
  // Marked unset from the start, so a set-up that fails before set_registry restores nothing.
  g->saved_messages = g->saved_compression = kRegistryUnset;
  g->trusted = r.trusted;
  // The destination's keyword that comes with the request names the record,
  // not the document: the document's title is only the one TITLE= gives
  // (create_global), so a file without one carries no title of "PDF".
  set_text(g, &g->identification, r.identification);
  return g;
}

void link(PageGlobals* g) {
  // New records go to the end of the list, so of two with the same identification find_global
  // answers the older.
  PageGlobals* head = chain_head();
  if (head) {
    PageGlobals* last = head;
    while (last->next) last = last->next;
    last->next = g;
    g->previous = last;
  } else {
    publish_head(g);
  }
  if (!(g->flags & pgopt::measurement))
    xytnsl(context_of(), 1, kPageNumber, name_length(kPageNumber), reinterpret_cast<int64_t>(g));
}

// A record of the same identification is taken again: options it cannot change
// any more are reported and dropped.
void reuse(PageGlobals* g, const GlobalRequest& r) {
  ++g->uses;
  g->first_setup = 0;
  if (r.explicit_mask & pgopt::contents) xpmlog(kTable, 665, {"CONTENTS"});
  if (r.bookmark_list >= 0) xpmlog(kTable, 665, {"BOOKMARKLIST"});
  if (r.explicit_mask & pgopt::bookmark_gen) xpmlog(kTable, 665, {"BOOKMARKGEN"});
  // Only options given explicitly replace the old ones; the rest of the record's flags stay as the
  // first set-up left them.
  const int32_t taken = r.explicit_mask & ~(pgopt::contents | pgopt::bookmark_gen);
  g->flags = (g->flags & ~taken) | (r.options & taken);
}
}  // namespace

namespace {
bool registry_int(PageGlobals* g, const char* format, std::string_view name, std::string_view value, int32_t* out) {
  std::string key(format);
  if (auto at = key.find("%*s"); at != std::string::npos) key.replace(at, 3, name);
  RegKey k = 0;
  if (xaaopen(g->context, 0, key.data(), size32(key.size()), &k) != 0) return false;
  int32_t length = 0, kind = 0;
  char data[4] = {};
  Status s = xaaqval(k, value.data(), size32(value.size()), data, 4, &length, &kind);
  // Closed before the result is judged, so the key is not left open on a failure.
  xaaclos(k);
  // A value of any length other than four bytes is treated as absent, so a text is not read as a
  // number unless it has exactly that length.
  if (failed(s) || length != 4) return false;
  std::memcpy(out, data, 4);
  return true;
}

std::string registry_quiet(PageGlobals* g, const char* format, std::string_view name, std::string_view value) {
  std::string key(format);
  if (auto at = key.find("%*s"); at != std::string::npos) key.replace(at, 3, name);
  RegKey k = 0;
  if (xaaopen(g->context, 0, key.data(), size32(key.size()), &k) != 0) return {};
  char data[kRegistryRoom];
  int32_t length = 0, kind = 0;
  Status s = xaaqval(k, value.data(), size32(value.size()), data, sizeof data, &length, &kind);
  xaaclos(k);
  // An integer value is answered as empty, so its raw bytes do not pass for text.
  if (failed(s) || kind == reg_kind::int32) return {};
  return std::string(data, static_cast<size_t>(length));
}
}  // namespace

// The match is exact, upper and lower case included.
PageGlobals* find_global(std::string_view identification) {
  for (PageGlobals* g = chain_head(); g; g = g->next)
    if (view(g->identification) == identification) return g;
  return nullptr;
}

// On a read, length is filled with what was read; on a write it has to hold the size of the value.
// It is 0 after a failure of either kind.
Status get_registry(PageGlobals* g, const char* format, std::string_view name, std::string_view value_name,
                    char* buffer, int32_t* length, int32_t write) {
  std::string key(format);
  if (auto at = key.find("%*s"); at != std::string::npos) key.replace(at, 3, name);
  RegKey k = 0;
  Status s = xaaopen(g ? g->context : nullptr, 0, key.data(), size32(key.size()), &k);
  if (!failed(s)) {
    int32_t kind = 0;
    s = write ? xaasval(k, value_name.data(), size32(value_name.size()), 5, buffer, *length)
              : xaaqval(k, value_name.data(), size32(value_name.size()), buffer, kRegistryRoom, length,
                        &kind);
    Status c = xaaclos(k);
    // A failed close counts as a failure of the whole call, but it does not hide an earlier error.
    if (!failed(s)) s = c;
  }
  if (!failed(s)) return 0;
  // Message 341 names the value and the printer; keys without a printer name use 340 with the
  // record's identification.
  if (!name.empty()) xpmlog(kTable, 341, {std::string(value_name), std::string(name)});
  else xpmlog(kTable, 340, {std::string(value_name), g ? std::string(view(g->identification)) : ""});
  *length = 0;
  return st::reported;
}

PageGlobals* init_global(const GlobalRequest& r, Status* status, int32_t* host_printing) {
  *status = 0;
  if (host_printing) *host_printing = 0;
  const bool reuse_asked = r.options & pgopt::reuse;
  int32_t flags = r.options & ~pgopt::reuse;
  PageGlobals* found = find_global(r.identification);
  if (found) {
    // When the request has a title, the bits 0xE do not count as asking for something new, so the
    // record can still be taken again.
    const int32_t kinds = r.title.empty() ? 0 : 0xE;
    const bool nothing_new = r.printer.empty() && !(r.explicit_mask & kReusable & ~kinds);
    // Measuring takes the record again whether or not reuse was asked for, and counts its pages
    // from zero.
    if (flags & pgopt::measurement) {
      ++found->uses;
      found->pages[0] = found->pages[1] = 0;
      open_measuring_device(found);
      return found;
    }
    if (reuse_asked && nothing_new) {
      reuse(found, r);
      return found;
    }
    // Reuse was asked for but something differs: this use of the old record ends first, which
    // closes its output if it was the last, and then a new record is made.
    if (reuse_asked) term_global(found);
  }
  PageGlobals* g = make_record(r);
  if (!g) {
    *status = st::out_of_memory;
    return nullptr;
  }
  g->flags = flags;
  // Linked before the options are checked, so every failure below has to go through unlink and
  // destroy at the end.
  link(g);
  g->compression = r.compression;
  // Levels run from 0 to 9. Another one is reported and then treated as not given, and the set-up
  // goes on.
  if (r.compression != kRegistryUnset && (r.compression < 0 || r.compression > 9)) {
    xpmlog(kTable, 666, {std::to_string(r.compression)});
    g->compression = kRegistryUnset;
  }
  g->bookmark_list = r.bookmark_list == -1 ? 1 : r.bookmark_list;
  // The copy carries the corrected compression, so set_registry does not write the refused level.
  GlobalRequest asked = r;
  asked.compression = g->compression;
  PathOption path_option;
  Status s = check_options(g, asked, &flags, !r.printer.empty());
  if (!failed(s)) {
    g->flags = flags;
    s = choose_printer(g, asked, &flags);
  }
  if (!failed(s)) {
    // set_registry and set_path_option read the flags from the record, so the flags as
    // choose_printer left them are stored first.
    g->flags = flags;
    if (host_printing) *host_printing = g->raw_permission ? 0 : 1;
    set_registry(g, asked);
    s = set_path_option(g, &path_option);
  }
  if (!failed(s)) {
    s = open_device(g, r.resolution);
    // Runs whether or not the device opened, and before the printer path is put back, since that
    // clears the mark it depends on.
    restore_kept_options(path_option);
    // Where the output goes is said once the device has its file.
    if (!failed(s)) note_output(g);
  }
  g->relative_size = r.relative_size > 0 ? r.relative_size : 100;
  g->separate_flag = (flags & pgopt::separate_flag) ? 1 : 0;
  if (flags & pgopt::further_value) g->further = r.further;
  set_text(g, &g->second_text, r.second_text);
  // The option goes back to what it was on every path; a failure to put it
  // back fails the set-up.
  if (Status back = restore_path_option(g, &path_option); !failed(s)) s = back;
  // A check-only request also ends here with a null record, but with the status 0, so the caller
  // has to judge by the status and not by the pointer.
  if (failed(s) || (flags & pgopt::check_only)) {
    *status = s;
    g->pages[0] = -1;  // nothing was written: no output notes
    unlink(g);
    destroy(g);
    return nullptr;
  }
  return g;
}

Status term_global(PageGlobals* g) {
  // Each init_global that answered a record needs one call of this; only the last takes the record
  // down. Earlier calls answer 0.
  if (!g || --g->uses > 0) return 0;
  unlink(g);
  // The record is out of the list before its memory goes, so no walk of the chain can reach it.
  // The pointer is invalid afterwards, and the answer is that of closing the device.
  return destroy(g, g->pages[0] >= 0);
}

// The function is looked up when a record is destroyed and not when it is made, so setting it also
// affects records that already exist.
void gendoc_set_engine_release(void (*release)(PageGlobals* g)) { engine_release_hook = release; }
