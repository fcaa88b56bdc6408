// DOCUMENT and DOC: the current document of the procedure, by name, and the
// documents other statements name.
#include <cctype>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/itemstore.h"
#include "host/log.h"
#include "host/methods.h"
#include "host/procedure_frame.h"

namespace docproc {
namespace {
constexpr int32_t kReadMode = 1;

Status open_document(const std::string& name, const std::string& label, int32_t mode, Object** out) {
  std::vector<AttributeItem> make = {item_text(attr::name, name), item_i32(attr::access, mode)};
  if (!label.empty()) make.push_back(item_text(attr::label, label));
  return host_new_inst("yol", "document", out, nullptr, int32_t(make.size()), make.data());
}

// Whether a store of that name is there (anything but "not found" holds the
// name: the open that follows says what is wrong with it).
bool document_exists(const std::string& name) {
  IsHandle h = 0;
  Status s = xysopen(0, &h, name.data(), static_cast<int32_t>(name.size()), nullptr, is_kind::store, is_access::read,
                     nullptr);
  if (!failed(s)) xysclos(h, 0);
  return !status_is(s, is_st::not_found);
}

// A document only read must be there: one that is not is named, and nothing
// is made in its place (a misspelt name would leave an empty store behind).
bool readable(const std::string& name, int32_t position) {
  if (document_exists(name)) return true;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  host_log_warning(host_procedure_located(position, "The document " + upper + " does not exist: nothing is read, and no document is made."));
  return false;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

void error_at(ProcState& s, int32_t position, std::string_view text) {
  host_log_error(host_procedure_located(position, text));
  ++s.errors;
}

void drop_current(ProcState& s) {
  if (s.document) host_delete(s.document);
  s.document = nullptr;
  s.document_name.clear();
  s.directory = "\\";
}

Status run_doc(ProcState& s, const DocOptions& o) {
  if (o.close) {
    drop_current(s);
    s.named_absent = false;
    return 0;
  }
  if (o.name.empty()) return 0;
  // READ, or no mode: the statement names a document to work on; WRITE and
  // UPDATE make one that is not there.
  if ((o.mode == kReadMode || !o.mode_given) && !readable(o.name, o.position)) {
    drop_current(s);
    s.named_absent = true;  // the statements on it pass over it: said once
    return 0;
  }
  Object* document = nullptr;
  Status st = open_document(o.name, o.label, o.mode, &document);
  if (failed(st)) return st;
  drop_current(s);
  s.named_absent = false;
  s.document = document;
  s.document_name = o.name;
  return 0;
}

Status resolve_document(ProcState& s, const std::string& name, int32_t position, Object** out, bool* opened) {
  *opened = false;
  *out = nullptr;
  if (name.empty() || same_name(name, s.document_name)) {
    if (!s.document && s.named_absent) return 0;
    if (!s.document) {
      error_at(s, position, "No document is current: name one with DOC NAME= or in the path.");
      return st::make(0x80122189u);
    }
    *out = s.document;
    return 0;
  }
  if (!readable(name, position)) return 0;
  Status st = open_document(name, "", kReadMode, out);
  *opened = !failed(st);
  return st;
}

}  // namespace docproc
