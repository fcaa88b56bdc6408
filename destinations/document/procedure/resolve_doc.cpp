// Document references: the document a statement names (the one in its path,
// the one given, else the current one), its path completed against the
// current directory, and the change of the current document and directory.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/services/procedure_frame.h"
#include "hostcm/entry_keys.h"
#include "yol/include/output_paths.h"

namespace docproc {
namespace {
// Turns what a statement says about a document into an open document object and a path counted
// from the root, and keeps the current document and directory in ProcState. resolve_doc completes
// the path, then hands back the current document, one already listed in s.opened, or a newly
// opened one that joins that list. setcdoc makes a document current once check_directory has
// accepted its path; drop_current lets it go. The text helpers write levels back in statement form
// for store calls and messages.
constexpr int32_t kReadPath = 1;         // open_dir: follow links
constexpr int32_t kDirectoryEntry = 1;   // entry kind: a directory

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when a level needs no quotes: ASCII letters, digits and underscores, with no digit first.
// Table_1 passes; 1st and the empty name do not.
bool plain_name(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

// Name O'Neil with sequence 2 becomes 'O''Neil'n#2. A sequence of 0 adds no suffix, and caret
// steps are left unquoted.
std::string level_text(const Level& l) {
  std::string text;
  if (l.caret || plain_name(l.name)) {
    text = l.name;
  } else {
    text = "'";
    for (char c : l.name) text += c == '\'' ? std::string("''") : std::string(1, c);
    text += "'n";
  }
  if (l.sequence > 0) text += "#" + std::to_string(l.sequence);
  return text;
}

}  // namespace

// The result serves as a stack: A\B\^^\C gives A\C. A ^^ with nothing left to remove stays at the
// root, so the levels must already start from the root for the climb to be right.
std::vector<Level> without_parent_steps(const std::vector<Level>& levels) {
  std::vector<Level> out;
  for (const Level& l : levels) {
    if (l.caret && l.name == "^") continue;
    if (l.caret && l.name == "^^") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(l);
  }
  return out;
}

namespace {
// On success the object is also listed in s.opened, where later statements of the group find it;
// on failure *out is null and nothing is listed.
Status open_by_name(ProcState& s, const std::string& name, int32_t mode, std::string_view label, Object** out) {
  std::vector<AttributeItem> make = {item_text(attr::name, name), item_i32(attr::access, mode)};
  if (!label.empty()) make.push_back(item_text(attr::label, label));
  Status st = host_new_inst("yol", "document", out, nullptr, int32_t(make.size()), make.data());
  if (failed(st)) {
    *out = nullptr;
    return st;
  }
  s.opened.push_back(*out);
  return 0;
}

}  // namespace

bool document_exists(const std::string& name) {
  IsHandle h = 0;
  Status st = xysopen(0, &h, name.data(), int32_t(name.size()), nullptr, is_kind::store, is_access::read, nullptr);
  if (!failed(st)) xysclos(h, 0);
  // Anything but "not found" holds the name: the open that follows says what
  // is wrong with it.
  return !status_is(st, is_st::not_found);
}

bool readable(ProcState& s, const std::string& name, int32_t position) {
  if (document_exists(name)) return true;
  std::string upper = name;
  for (char& c : upper) c = upper_char(c);
  ++s.warnings;
  host_log_warning(host_procedure_located(
      position, "The document " + upper + " does not exist: nothing is read, and no document is made."));
  return false;
}

// Returns 0 for a directory, bad_path when the entry is missing or is something else, and the
// store's own status when the call fails.
Status check_directory(Object* document, const DocPath& path) {
  if (path.levels.empty()) return 0;  // the root
  AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, path_text(path)),
                           item_i32(attr::access, kReadPath), item_obj_out(attr::holding_document)};
  Status st = send(document, sel::open_dir, std::span<AttributeItem>(items));
  if (failed(st)) return st;
  // Items 0 and 3 are filled in by the call: the opened entry and the document that holds it. The
  // header is decoded before close_dir, because it is reached through the entry.
  auto* node = static_cast<OutputPathNode*>(items[0].v.ptr);
  doc_entry_ext h{};
  if (node && node->entry_header) decode_doc_entry_ext(node->entry_header, &h);
  const bool directory = node && (node->name_length == 0 || (h.type_flags & kDirectoryEntry));
  Object* holder = items[3].v.obj;
  if (node) send(document, sel::close_dir, item_ptr(attr::positional, node));
  // The holder can be the very document that was asked, which the caller still uses; only a
  // different one is released here.
  if (holder && holder != document) host_delete(holder);
  return directory ? 0 : dpst::bad_path;
}

void error_at(int32_t position, std::string_view text) { host_log_error(host_procedure_located(position, text)); }

bool same_document(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  return true;
}

// The room counts bytes: with a room of 8, a 10-byte text loses its last 2 and adds one to the
// warnings.
std::string bounded(ProcState& s, std::string_view text, size_t room, std::string_view what) {
  if (text.size() <= room) return std::string(text);
  ++s.warnings;
  host_log_warning(std::string(what) + " is longer than " + std::to_string(room) + " bytes; it is cut to " +
                   std::to_string(room) + ".");
  return std::string(text.substr(0, room));
}

// The text is kept in the path itself, so the returned reference lasts as long as the path. An
// unchanged text is not assigned again, which leaves earlier views of it valid.
const std::string& path_text(const DocPath& path) {
  std::string text;
  for (const Level& l : path.levels) text += "\\" + level_text(l);
  if (text.empty()) text = "\\";
  if (text != path.text) path.text = std::move(text);
  return path.text;
}

// Levels A and B give A\B, without the leading backslash of path_text; the root gives an empty
// text.
std::string relative_text(const DocPath& path) {
  std::string text;
  for (const Level& l : path.levels) text += (text.empty() ? "" : "\\") + level_text(l);
  return text;
}

std::string shown_path(const ProcState& s, const DocPath& path) {
  const std::string document = path.document.empty() ? s.document_name : path.document;
  return (document.empty() ? std::string() : "document " + document + ", ") + "path " + path_text(path);
}

// A null document or a failed request gives an empty name, which matches no wanted name in
// resolve_doc.
std::string document_name_of(Object* document) {
  AttributeItem name = item_of(attr::name, ty::text);
  if (!document || failed(send(document, sel::get_attrs, name))) return {};
  return std::string(name.text_view());
}

// Both *out and *path are results: on success the path holds its levels from the root, without
// caret steps if parent_steps was set.
Status resolve_doc(ProcState& s, int32_t mode, std::string_view label, const std::string& name, Object** out,
                   DocPath* path) {
  *out = nullptr;
  const bool named = (path && !path->document.empty()) || !name.empty();
  // With named_absent set and no current document, a statement that names none is passed over
  // without the error given below.
  if (!s.document && s.named_absent && !named) return dpst::passed_over;
  if (path && !path->absolute && !path->whole_document && path->document.empty()) {
    // A relative path: below the current directory of the current document.
    if (!s.document) {
      error_at(path->position, "No document is current: name one with DOC NAME= or in the path.");
      return dpst::no_document;
    }
    // The current directory goes in front before the parent steps are taken out, so that ^^ can
    // climb out of it: in \A\B, the path ^^\C becomes \A\B\^^\C and then \A\C. Marking the path
    // absolute keeps a second call from adding the directory again.
    std::vector<Level> joined = s.directory;
    joined.insert(joined.end(), path->levels.begin(), path->levels.end());
    path->levels = std::move(joined);
    path->absolute = true;
  }
  if (path && path->parent_steps) {
    path->levels = without_parent_steps(path->levels);
    path->parent_steps = false;
  }
  const std::string wanted = path && !path->document.empty() ? path->document : name;
  // Naming the current document, in whatever case, gives the object already held; mode and label
  // play no part then.
  if (!named || same_document(wanted, s.document_name)) {
    if (!s.document) {
      error_at(path ? path->position : 0, "No document is current: name one with DOC NAME= or in the path.");
      return dpst::no_document;
    }
    *out = s.document;
    return 0;
  }
  for (Object* d : s.opened)  // opened earlier in the group
    if (same_document(document_name_of(d), wanted) && (mode == openmode::as_stored || mode == openmode::update)) {
      *out = d;
      return 0;
    }
  // A document only read must be there: one that is not is named, and nothing
  // is made in its place (a misspelt name would leave an empty store behind).
  const bool reads = mode == openmode::as_stored || mode == openmode::read;
  if (reads && !readable(s, wanted, path ? path->position : 0)) return dpst::passed_over;
  Status st = open_by_name(s, wanted, mode, label, out);
  if (failed(st)) host_log_error("The document " + wanted + " cannot be opened: " + host_status_text(st));
  return st;
}

// The path is checked first, so a bad one leaves the old document and directory in place. A null
// path sets the directory to the root. When the document is already current, only the directory
// changes.
Status setcdoc(ProcState& s, Object* document, const std::string& name, const DocPath* path) {
  if (path) {
    Status st = check_directory(document, *path);
    if (st == dpst::bad_path)
      host_log_error("The path " + path_text(*path) + " of " + name + " names no directory.");
    if (failed(st)) return st;
  }
  // The current document changes in one piece: nothing between the release of
  // the old one and the keeping of the new one can fail.
  s.directory = path ? path->levels : std::vector<Level>{};
  if (s.document != document) {
    Object* old = s.document;
    s.document = document;
    s.document_name = name;
    std::erase(s.opened, document);  // current now: it outlives the group
    if (old) host_delete(old);
  }
  return 0;
}

// The state is cleared and the pointer taken out of s.opened before the object is released, so
// neither refers to it afterwards. Without a current document this only clears the name and
// directory.
void drop_current(ProcState& s) {
  Object* old = s.document;
  s.document = nullptr;
  s.document_name.clear();
  s.directory.clear();
  std::erase(s.opened, old);
  if (old) host_delete(old);
}

}  // namespace docproc
