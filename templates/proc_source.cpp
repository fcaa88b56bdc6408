// LIST and SOURCE, and the object that writes listing elements as lines: its
// `add` (164) takes one word (a counted text) or one layout code (an int32)
// and hands it at once to the line writer, so a listing is never held whole.
#include <cstring>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/print.h"
#include "host/core/tasks.h"
#include "templates/proc_state.h"
#include "templates/source_lines.h"
#include "yol/include/yol_services.h"
#include "yol/include/source_codes.h"

namespace tmpl {
namespace {
// Runs the LIST and SOURCE statements from the names and options that earlier actions left in the
// state. SOURCE makes a LINES object that points to a SourceLineControl, and direct_lines gives
// that control its width and its write function. The path manager then tells what the name is: a
// single template goes through yolsrc, anything else through `list` or `list_all`, and both get
// the LINES object to write to. Failures are logged and counted in the state, and the statements
// themselves return 0.
constexpr Status kStoreMissing = st::make(0x8001F89Cu);
constexpr Status kNothingFound = st::make(0x80122141u);
constexpr Status kNothingFoundNote = st::make(0x00122141u);
constexpr int32_t kSourceHeading = 21;
constexpr int32_t kEntryTemplate = 2;

struct LinesData {
  SourceLineControl* control;
};

const char* const kModules[] = {"QUVTEMPL"};

Status lines_add(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SourceLineControl* c = data_of<LinesData>(self, context)->control;
  if (!c || count < 1 || !items) return st::bad_item;
  // One call may carry several elements, in order.
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    Status s = it.type == ty::text ? source_word(*c, it.text_view())
               : it.type == ty::i32 ? source_code(*c, it.v.i32)
                                    : st::bad_item;
    // Elements before a failing one have already gone to the line writer; the rest are dropped and
    // the caller gets the status.
    if (failed(s)) return s;
  }
  return 0;
}

// Compares without bits 28 to 30 but keeps the top bit: 0xC0122141 matches kNothingFound,
// 0x00122141 does not.
bool masked(Status s, Status code) { return (static_cast<uint32_t>(s) & 0x8FFFFFFFu) == static_cast<uint32_t>(code); }

// A failure of `list`, `list_all` or `ptype`: false when the statement ends.
bool listing_failure(TemplateProcState& s, Status st) {
  if (masked(st, kStoreMissing)) {
    xpmlog(kStoreMessages, 504, {s.library, s.member});
    raise(s, 2);
    return false;
  }
  if (masked(st, kNothingFound)) {
    // Logged as a note with no raise, and true lets source_templates go on to a listing when ptype
    // finds nothing.
    xprrlog(0, kNothingFoundNote);
    return true;
  }
  log_failure(s, st);
  return false;
}

// The writer object of one listing.
struct LinesObject {
  Object* object = nullptr;
  SourceLineControl control;
  // The body runs before control is destroyed, so the object is gone before the control it points
  // to. Copying this struct would break that and delete the object twice.
  ~LinesObject() {
    if (object) host_delete(object);
  }
};

Status make_lines(LinesObject* lines) {
  Status st = host_new_inst("TMPLPROC", "LINES", &lines->object, nullptr);
  if (!failed(st)) data_of<LinesData>(lines->object, lines->object->cls)->control = &lines->control;
  return st;
}

std::string default_library() {
  char library[8];
  // The name is taken as eight blank-padded characters with no terminator; a failure gives an
  // empty string, which just leaves the heading without a library.
  if (failed(xhldflb(library))) return {};
  std::string out(library, 8);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Status open_file(TemplateProcState& s, int32_t which, bool output, FlatFile** file) {
  *file = nullptr;
  // No fileref is a success with a null *file, so callers test the pointer as well as the status.
  if (file_ref_text(s.file_ref[which]).empty()) return 0;
  FileOpenOptions options{};
  options.access = (output ? fopen_flag::output : fopen_flag::input) | fopen_flag::usual;
  options.record_format = frecfmt::records;
  options.record_length = -kSourceLineMaxWidth;
  return xxropen(file, s.file_ref[which], &options);
}

// Where the lines go: the file of FILE=, else the procedure output.
void direct_lines(SourceLineControl& c, FlatFile* file) {
  c.upper_case = host_option_on("MSGCASE");
  if (file) {
    FileInformation info{};
    // An unknown length counts as 0 and falls back to kSourceLineMaxWidth, as does a length at or
    // above it.
    const int64_t length = failed(xxrinfo(file, finfo::usual, &info)) ? 0 : info.record_length;
    c.width = static_cast<int32_t>(length > 0 && length < kSourceLineMaxWidth ? length : kSourceLineMaxWidth);
    // The file is opened for records: each write is one line.
    c.write = [file](std::string_view line) { return xxwrite(file, line.data(), static_cast<int64_t>(line.size())); };
  } else {
    c.width = std::min(xpoutl(), kSourceLineMaxWidth);
    c.write = [](std::string_view line) { return xpline(line.data(), size32(line.size())); };
  }
}

Status source_of_template(TemplateProcState& s, Object* writer) {
  char library[kSourceLibraryCell] = {};
  char member[kSourceMemberCell] = {};
  auto cell = [](char* c, const std::string& text, size_t capacity) {
    const int16_t length = static_cast<int16_t>(std::min(text.size(), capacity));
    // A cell is a 16-bit length and then the characters: `ABC` gives 3, followed by A, B, C from
    // offset 2. The cell sizes must therefore exceed the name lengths by at least two bytes.
    std::memcpy(c, &length, sizeof length);
    std::memcpy(c + 2, text.data(), static_cast<size_t>(length));
  };
  cell(library, s.library, kLibraryLength);
  cell(member, s.member, kMemberLength);
  const int32_t options = srcopt::report_store | (s.follow ? srcopt::follow_links : 0);
  Status st = yolv::yolsrc(host_current_context(), writer, s.first_name.data(),
                           size32(s.first_name.size()), 0, library, member, options);
  auto text = [](const char* c) {
    // The cells are read back after yolsrc, since s.library and s.member are empty when no STORE=
    // was given; a negative length counts as an empty text.
    int16_t length = 0;
    std::memcpy(&length, c, sizeof length);
    return std::string(c + 2, static_cast<size_t>(std::max<int16_t>(length, 0)));
  };
  xpmlog(kProcMessages, kSourceHeading, {s.first_name, text(library), text(member)});
  return st;
}
}  // namespace

Status tmpl_lines_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {{sel::add, lines_add, Bind::instance}};
  return setup_class(request, {"TMPLPROC", "LINES", "BASE.OBJECT", kModules, {}, sizeof(LinesData)}, kMethods);
}

// 27: LIST [name] [/ options]: a store's listing, or every store's on the path.
Status list_templates(TemplateProcState& s) {
  s.pool_used = true;
  FlatFile* files[2] = {};
  Status st = open_file(s, 0, false, &files[0]);
  if (!failed(st)) st = open_file(s, 1, true, &files[1]);
  if (failed(st)) {
    log_failure(s, st);
  } else {
    // The sign carries the direction: a descending sort sends the key negated.
    const int32_t sort = s.descending ? -s.sort_key : s.sort_key;
    std::vector<AttributeItem> items = {item_text(attr::positional, s.first_name)};
    // The store goes in by position behind the name, library before member, and turns list_all
    // into list below; the library is empty when STORE= gave one level.
    if (!s.member.empty()) {
      items.push_back(item_text(attr::positional, s.library));
      items.push_back(item_text(attr::positional, s.member));
    }
    items.push_back(item_i32(attr::list_columns, s.statistics));
    // The listing is an output: a table through the run's output manager.
    items.push_back(item_obj(attr::manager, s.manager));
    items.push_back(item_obj(attr::string_manager, s.strings));
    items.push_back(item_i32(attr::list_sort, sort));
    st = send(s.path_manager, s.member.empty() ? sel::list_all : sel::list, std::span(items));
    if (failed(st)) listing_failure(s, st);
  }
  for (FlatFile* f : files)
    if (f) xxclose(f);
  return 0;
}

// 31: SOURCE [name] [/ FILE= STORE= FOLLOW|NOFOLLOW].
Status source_templates(TemplateProcState& s) {
  s.pool_used = true;
  FlatFile* file = nullptr;
  if (Status st = open_file(s, 0, true, &file); failed(st)) {
    log_failure(s, st);
    return 0;
  }
  LinesObject lines;
  Status st = make_lines(&lines);
  if (failed(st)) {
    log_failure(s, st);
  } else {
    direct_lines(lines.control, file);
    int32_t entry_type = 0;
    bool go_on = true;
    if (!s.first_name.empty()) {
      // Slot 2 is read back as the entry type after the call, so the order of the first items must
      // stay; the store is appended behind them.
      std::vector<AttributeItem> items = {item_text(attr::positional, s.first_name), item_of(attr::positional, ty::i32),
                                          item_of(attr::positional, ty::i32), item_of(attr::positional, ty::i32),
                                          item_i32(attr::value_type, 1)};
      if (!s.member.empty()) {
        items.push_back(item_text(attr::library, s.library));
        items.push_back(item_text(attr::member, s.member));
      }
      st = send(s.path_manager, sel::ptype, std::span(items));
      entry_type = items[2].v.i32;
      // Nothing found has two forms: the failure is logged and the listing still runs, while the
      // note ends the work here.
      if (failed(st)) go_on = listing_failure(s, st);
      else if (masked(st, kNothingFoundNote)) go_on = false;
    }
    if (go_on && entry_type == kEntryTemplate) {
      st = source_of_template(s, lines.object);
      if (failed(st)) log_failure(s, st);
    } else if (go_on) {
      std::vector<AttributeItem> items = {item_text(attr::positional, s.first_name)};
      if (!s.member.empty()) {
        items.push_back(item_text(attr::positional, s.library));
        items.push_back(item_text(attr::positional, s.member));
      }
      items.push_back(item_obj(attr::list_source, lines.object));
      items.push_back(item_i32(attr::source_value, lines.control.width));
      items.push_back(item_i32(attr::follow_links, s.follow ? 1 : 0));
      st = send(s.path_manager, s.member.empty() ? sel::list_all : sel::list, std::span(items));
      if (failed(st)) {
        listing_failure(s, st);
      } else if (!s.first_name.empty()) {
        // A one-level STORE= leaves library empty, so default_library fills the heading.
        xpmlog(kProcMessages, kSourceHeading,
               {s.first_name, s.library.empty() ? default_library() : s.library, s.member});
      }
    }
    // The last line may still be waiting in control.line. It is written after a failed listing
    // too, and before the file closes, because control.write uses that file.
    if (!lines.control.line.empty()) {
      if (Status w = lines.control.write(lines.control.line); failed(w)) log_failure(s, w);
    }
  }
  if (file) xxclose(file);
  return 0;
}

}  // namespace tmpl
