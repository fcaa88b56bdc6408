// Libraries of the document data engine: assigning one to a directory of a
// document, deassigning it, its information and the directory check.
#include <cstdlib>
#include <cstring>
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "host/stores/itemstore.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "hostcm/entry_keys.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace edoc {
namespace {
// Only this status is told apart from other failures, in open_document and check_directory, where
// it becomes eng_st::other_store; the rest become eng_st::no_directory.
constexpr Status kOtherKind = st::make(0x8012218Bu);  // the store holds something else
constexpr int32_t kFollowLinks = 1;                   // open_dir: links followed
constexpr int32_t kInformationTable = 226;
constexpr int32_t kCreatedMessage = 118, kModifiedMessage = 120, kLabelMessage = 124;
constexpr int32_t kDateTimeWidth = 18;
constexpr char kDateTime[] = "DATETIME";
constexpr char kStoreType[] = "_storetype_";  // its first number: 1 for a document
constexpr int32_t kDocumentStore = 1;

// Only blanks at the end are dropped, as the host's libref field has a fixed width: "mylib   "
// gives "MYLIB", and a field of blanks gives an empty string.
std::string trimmed_upper(const char* text, size_t size) {
  std::string out = upper_case(std::string_view(text, size));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What the named store is: a document (0), missing (eng_st::no_directory),
// or a store of another kind, whose "_storetype_" record names no document
// (eng_st::other_store). Asked here so that opening it tells nothing else.
Status store_kind(const std::string& name) {
  IsHandle store = 0;
  Status s = xysopen(0, &store, name.data(), int32_t(name.size()), nullptr, is_kind::store, is_access::read, nullptr);
  // Only a store that is not found counts as missing; one that exists but cannot be opened is
  // reported as another kind.
  if (failed(s)) return status_is(s, is_st::not_found) ? eng_st::no_directory : eng_st::other_store;
  IsHandle type = 0;
  s = xysopen(store, &type, kStoreType, sizeof kStoreType - 1, nullptr, is_kind::member, is_access::read, nullptr);
  int32_t one = 0;
  // If the record could not be opened, `one` keeps its 0 and the test below answers other_store.
  if (!failed(s)) s = xysread(type, "i", &one);
  xysclos(store, 0);
  return s == 0 && one == kDocumentStore ? 0 : eng_st::other_store;
}

// On success the caller owns the instance in `out` and must delete it; on every failure `out` is
// null.
Status open_document(const std::string& name, int32_t access, Object** out) {
  *out = nullptr;
  // Any non-zero answer ends here, before an instance is made, so a missing store is never opened
  // through the class system.
  if (Status kind = store_kind(name); kind != 0) return kind;
  const AttributeItem make[] = {item_text(attr::name, name), item_i32(attr::access, access)};
  Status s = host_new_inst("yol", "document", out, nullptr, 2, make);
  if (failed(s)) *out = nullptr;
  if (status_is(s, kOtherKind)) return eng_st::other_store;
  return failed(s) ? eng_st::no_directory : 0;
}

// Each level of the path is an entry of the one above, found by listing it,
// so that a path that is not there fails without the document's own ERROR.
Status levels_exist(Object* document, const std::string& directory) {
  std::string parent = "\\";
  // For "\A#2\B" the first pass takes level "A#2" (name "A", copy 2) and the second takes "B" with
  // no number, which asks for the lowest copy. The root "\" has length 1, so the loop does not run
  // and the answer is 0.
  for (size_t at = 1; at < directory.size();) {
    size_t end = directory.find('\\', at);
    if (end == std::string::npos) end = directory.size();
    const std::string level = directory.substr(at, end - at);
    // The last '#' divides name from number, so "A#B#3" is copy 3 of "A#B". Without one, `hash` is
    // npos and substr(0, hash) below keeps the whole level.
    const size_t hash = level.rfind('#');
    const int32_t number = hash == std::string::npos ? kNoSequence : std::atoi(level.c_str() + hash + 1);
    WalkedEntry entry;
    Status s = find_entry(document, parent, level.substr(0, hash), number, &entry);
    // Tested against 0 rather than with failed(), because an absent entry comes back as the note
    // eng_st::member_absent.
    if (s != 0) return s;
    // The parent is rebuilt from the stored name and the number found, so the next level is looked
    // up in exactly this copy.
    parent = member_path(parent, entry.name, entry.number);
    at = end + 1;
  }
  return 0;
}

// The directory must be one: opened (links followed) and of the directory
// kind. A directory reached through a link into another document is still
// read through the library's own document, whose paths follow the link.
Status check_directory(Object* document, const std::string& directory) {
  if (Status s = levels_exist(document, directory); s != 0) return eng_st::no_directory;
  // The items are read back by position after the send: 0 returns the opened path node and 3 the
  // document that holds it, so their order must match the indexes below.
  AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, directory),
                           item_i32(attr::access, kFollowLinks), item_obj_out(attr::holding_document)};
  Status s = send(document, sel::open_dir, std::span<AttributeItem>(items));
  if (failed(s)) return status_is(s, kOtherKind) ? eng_st::other_store : eng_st::no_directory;
  auto* node = static_cast<OutputPathNode*>(items[0].v.ptr);
  doc_entry_ext h{};
  if (node && node->entry_header) decode_doc_entry_ext(node->entry_header, &h);
  // A node with an empty name is accepted without looking at its kind flags; any other needs the
  // directory bit. A node without a header leaves `h` zeroed and so fails that test. The answer is
  // worked out before close_dir, after which the node must not be read.
  const bool is_directory = node && (node->name_length == 0 || (h.type_flags & kDirectoryKind));
  Object* holder = items[3].type == ty::object ? items[3].v.obj : nullptr;
  if (node) send(document, sel::close_dir, item_ptr(attr::positional, node));
  // The holder is let go only when a link led into another document. Without the comparison, the
  // caller's own document would be deleted while still in use.
  if (holder && holder != document) host_delete(holder);
  return is_directory ? 0 : eng_st::no_directory;
}

Object* string_manager_of(Object* document) {
  AttributeItem it = item_obj_out(attr::string_manager);
  return failed(send(document, sel::get_attrs, it)) ? nullptr : it.v.obj;
}

// The record of a libref: the one the registry holds, or a new one entered.
LibraryRecord* record_of(EngineBlock* engine, const std::string& libref) {
  // An existing record is reused, so the library pointer handed to the host earlier stays valid
  // when the libref is assigned again. A new record is entered while still empty; assigned()
  // refuses it until yhelasg links a document.
  auto& libraries = engine->state->libraries;
  auto it = libraries.find(libref);
  if (it != libraries.end()) return it->second;
  auto* record = new (std::nothrow) LibraryRecord;
  if (record) libraries[libref] = record;
  return record;
}

// Another library that holds the same directory, or "".
std::string sharing(const EngineBlock* engine, const LibraryRecord& record) {
  // Skips the record itself and records whose document has gone. Case is ignored, so "\LIB.DOC\A"
  // and "\lib.doc\a" are the same directory; with several matches the first libref in map order is
  // returned.
  for (const auto& [name, other] : engine->state->libraries)
    if (other != &record && other->document.object && upper_case(other->full) == upper_case(record.full))
      return name;
  return {};
}

// Does nothing for a record without a document, such as a new one. The pointer is copied first
// because the reference is unlinked before the document is deleted.
void let_go_document(LibraryRecord* record) {
  Object* document = record->document.object;
  if (!document) return;
  obj_ref_unlink(&record->document);
  host_delete(document);
}

std::string date_time(double value) {
  char text[kDateTimeWidth + 1] = {};
  int32_t length = kDateTimeWidth;  // in: the room, out: the text's length
  if (failed(yolv::fmt_dbl(value, kDateTimeWidth, 0, kDateTimeWidth, kDateTime, int32_t(sizeof kDateTime - 1), text,
                           &length)))
    return {};
  // The reported length is held to 0..18, so the copy cannot run past the buffer.
  return std::string(text, size_t(std::clamp(length, 0, kDateTimeWidth)));
}

std::string message_text(int32_t table, int32_t number) {
  const char* text = nullptr;
  int32_t length = 0;
  return failed(wkread(table, number, &text, &length)) ? std::string() : std::string(text, size_t(length));
}
}  // namespace

// A record can outlive its document, so the pointer alone is not enough: the reference must still
// hold one. The word must be null or point to a record that yheldas has not yet deleted.
LibraryRecord* assigned(void* library) {
  auto* record = static_cast<LibraryRecord*>(library);
  return record && record->document.object ? record : nullptr;
}

// The new document is opened and its directory checked before the registry is touched, so a
// failure in either leaves an earlier assignment of the same libref as it was.
Status yhelasg(void* word, EngineAssign* request) {
  auto* engine = static_cast<EngineBlock*>(word);
  if (!engine || !request || !request->physical || request->physical_length < 0) return eng_st::bad_physical;
  std::string document_name, directory;
  if (!parse_physical(std::string_view(request->physical, size_t(request->physical_length)), &document_name,
                      &directory))
    return eng_st::bad_physical;
  const bool read_only = (request->flags & engine_flag::read_only) != 0;
  Object* document = nullptr;
  Status s = open_document(document_name, read_only ? access::read : access::update, &document);
  // The assignment inside the condition carries check_directory's status to the return below. No
  // record owns the document yet, so it is deleted here.
  if (!failed(s) && failed(s = check_directory(document, directory))) host_delete(document);
  if (failed(s)) return s;
  const std::string libref = trimmed_upper(request->libref, sizeof request->libref);
  LibraryRecord* record = record_of(engine, libref);
  if (!record) {
    host_delete(document);
    return st::out_of_memory;
  }
  // For a libref assigned before, this releases the old document; the new one is already open.
  let_go_document(record);
  record->engine = engine;
  record->libref = libref;
  record->document_name = document_name;
  record->directory = directory;
  // The root adds nothing: document LIB.DOC gives "\LIB.DOC" for "\" and "\LIB.DOC\A" for "\A".
  // sharing() compares this text.
  record->full = "\\" + document_name + (directory == "\\" ? std::string() : directory);
  record->strings = string_manager_of(document);
  record->read_only = read_only;
  obj_ref_link(&record->document, document);
  request->library = record;
  request->flags |= engine_flag::assigned;
  const std::string other = sharing(engine, *record);
  if (other.empty()) return 0;
  pad(other, request->other, sizeof request->other);
  // The assignment is already complete at this point: the handle and the assigned flag are set,
  // and the status only reports the other libref.
  return eng_st::shared_directory;
}

// Does not go through assigned(), so a record whose document has already gone can still be
// removed.
Status yheldas(void* library) {
  auto* record = static_cast<LibraryRecord*>(library);
  if (!record) return eng_st::not_assigned;
  let_go_document(record);
  // The registry entry goes before the record, since the key is read from it and the map holds a
  // plain pointer.
  if (record->engine) record->engine->state->libraries.erase(record->libref);
  delete record;
  return 0;
}

Status yhelins(void* library, EngineLibraryInfo* out) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (!out) return st::bad_item;
  EntryFacts facts;
  Status s = entry_facts(record->document.object, record->directory, &facts);
  if (failed(s)) return s;
  // Headings and values are paired by index: created, modified, label. `out` is left untouched if
  // the facts cannot be read.
  const int32_t messages[3] = {kCreatedMessage, kModifiedMessage, kLabelMessage};
  for (int i = 0; i < 3; ++i) out->heading[i] = message_text(kInformationTable, messages[i]);
  out->value[0] = date_time(facts.created);
  out->value[1] = date_time(facts.modified);
  out->value[2] = facts.label;
  return 0;
}

// Resetting the structure releases the texts yhelins put there; the library itself is not changed.
Status yhelinr(void* library, EngineLibraryInfo* info) {
  if (!assigned(library)) return eng_st::not_assigned;
  if (info) *info = EngineLibraryInfo{};
  return 0;
}

// Repeats the check made at assignment against the document as it is now, so a directory removed
// since then is noticed.
Status yhelxsp(void* library) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  return check_directory(record->document.object, record->directory);
}

// The mode is ignored and no lock is taken; the answer tells only whether the library is assigned.
Status yhelock(void* library, int32_t) { return assigned(library) ? 0 : eng_st::not_assigned; }

}  // namespace edoc
