// Building and sending document notices.
#include "destinations/document/document/notices.h"

#include <cstring>
#include <string>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "hostcm/entry_keys.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace {
// In the machine's order, as every results-window message is sent.
void put32(std::vector<uint8_t>& r, size_t at, int32_t v) { std::memcpy(r.data() + at, &v, sizeof v); }

void append(std::vector<uint8_t>& r, std::string_view t) { r.insert(r.end(), t.begin(), t.end()); }

// Puts the new name in the directory of the old path: \A#1\B#2 with new name C and number 3 gives
// \A#1\C#3. A path without a backslash gives \C#3, and no new name gives an empty text.
std::string composed_name(const DocumentNotice& n) {
  if (n.new_name.empty()) return {};
  const size_t slash = n.path.rfind('\\');
  std::string out = slash == std::string_view::npos ? std::string("\\") : std::string(n.path.substr(0, slash + 1));
  out += n.new_name;
  out += '#';
  out += std::to_string(n.new_number);
  return out;
}

Object* session_server() {
  SessionControlBlock* b = yolv::yoltini(nullptr);
  return b ? b->server.object : nullptr;
}

// Without a results window the server's results tree is kept up to date here.
Status update_results_tree(const DocumentNotice& n) {
  // Having no server object means there is no tree to update, which counts as success, as does a
  // kind other than deleted or changed.
  Object* server = session_server();
  if (!server) return 0;
  if (n.kind == docnotice::deleted)
    return send(server, sel::rd_doc_delete, item_text(attr::positional, n.document),
                item_text(attr::positional, n.path));
  if (n.kind == docnotice::changed)
    return send(server, sel::rd_doc, item_text(attr::positional, n.document), item_text(attr::positional, n.path),
                item_text(attr::positional, n.new_name), item_text(attr::positional, ""),
                item_i32(attr::value_type, n.entry_type), item_text(attr::label, n.label));
  return 0;
}
}  // namespace

DocumentNotice HeldNotice::view() const {
  DocumentNotice n;
  n.kind = kind;
  n.document = document;
  n.path = path;
  // The header is lent, not copied, so this object must outlive the view; a buffer of another
  // size, such as an empty one, is passed on as no header.
  n.header = header.size() == size_t(kDocEntryHeaderSize) ? header.data() : nullptr;
  n.label = label;
  n.number = number;
  n.position = position;
  n.parent_serial = parent_serial;
  n.entry_type = entry_type;
  n.new_name = new_name;
  n.new_number = new_number;
  n.second_path = second_path;
  return n;
}

std::vector<uint8_t> document_notice_record(const DocumentNotice& n) {
  const std::string composed = composed_name(n);
  const int32_t header_length = n.header ? kDocEntryHeaderSize : 0;
  // The zero fill leaves offsets 40 and 44 at 0, since nothing below writes them. The fixed part
  // must hold at least 52 bytes, because put32 does not check the size.
  std::vector<uint8_t> r(docnotice::fixed_size, 0);
  const size_t texts = n.document.size() + n.path.size() + n.second_path.size() + composed.size() + n.label.size();
  // Counts only what follows the fixed part: an 8-byte document and a 10-byte path with nothing
  // else give 18. The texts carry no terminators, so only these lengths separate them, and the
  // appends must keep the same order.
  put32(r, 0, static_cast<int32_t>(texts) + header_length);
  put32(r, 4, size32(n.document.size()));
  put32(r, 8, size32(n.path.size()));
  put32(r, 12, n.number);
  put32(r, 16, size32(n.second_path.size()));
  put32(r, 20, size32(composed.size()));
  put32(r, 24, size32(n.label.size()));
  put32(r, 28, composed.empty() ? 0 : n.new_number);
  put32(r, 32, n.position);
  put32(r, 36, header_length);
  put32(r, 48, n.parent_serial);
  append(r, n.document);
  append(r, n.path);
  append(r, n.second_path);
  append(r, composed);
  append(r, n.label);
  if (n.header) r.insert(r.end(), n.header, n.header + kDocEntryHeaderSize);
  return r;
}

Status send_xam_msg(const DocumentNotice& n) {
  // A count of zero or less takes the results tree path, and no record is built.
  if (xamlcnt() <= 0) return update_results_tree(n);
  const std::vector<uint8_t> record = document_notice_record(n);
  return xamsend(docnotice::message_class, docnotice::document_kind, n.kind, record.data(),
                 size32(record.size()));
}

// Leaves the other fields at their defaults and does not pass the status of sending on to the
// caller.
void document_notice(int32_t kind, std::string_view document, std::string_view path, const uint8_t* header) {
  DocumentNotice n;
  n.kind = kind;
  n.document = document;
  n.path = path;
  n.header = header;
  send_xam_msg(n);
}
