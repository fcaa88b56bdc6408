// Options of the DOCUMENT destination: NAME=, DIR=( PATH= LABEL= ) and CATALOG=.
#include <cstring>
#include <string>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "statement/actions.h"

namespace {
// Access codes of the document store.
namespace doc_access {
constexpr int32_t write = 2;
constexpr int32_t directory = 8;
constexpr int32_t update = 10;
}  // namespace doc_access

// Needs a NUL-terminated field. A field of blanks only gives an empty view.
std::string_view trimmed(const char* field) {
  std::string_view v(field);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

// Copies at most size - 1 bytes and always terminates, so size must be at least 1.
void copy_field(char* field, size_t size, std::string_view text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// A level of NAME= longer than its field is refused, never cut: two long names
// cut alike would share one store.
bool fits(const ActionCall& c, size_t size, const char* level) {
  // Strictly less, because copy_field needs one byte for the NUL: a field of 9 takes at most 8
  // characters. On refusal the failure is carried by c.fail(), which is why callers can return 0.
  if (c.text().size() < size) return true;
  host_log_error("The document name's " + std::string(level) + " \"" + std::string(c.text()) + "\" is longer than " +
                 std::to_string(size - 1) + " characters; the statement is not carried out.");
  c.fail();
  return false;
}

Status catalog_end(const ActionCall& c) {
  std::string library, member;
  // split_store_name has already reported a name it cannot split, so no items are added and the
  // status stays 0.
  if (!split_store_name(c.d->catalog, "DOCUMENT", &library, &member)) return 0;
  return block_add_text(c.d, attr::catalog_library, library) && block_add_text(c.d, attr::catalog_member, member)
             ? 0
             : block_full(c);
}
}  // namespace

Status document_option(const ActionCall& c) {
  StatementData* d = c.d;
  switch (c.value(2)) {
    case 1:
      // The first level is taken as the member. Blanking the library drops one left from an
      // earlier name, and trimmed later turns the blanks into an empty text.
      std::memset(d->doc_library, ' ', sizeof d->doc_library - 1);
      if (!fits(c, sizeof d->doc_member, "member")) return 0;
      copy_field(d->doc_member, sizeof d->doc_member, c.text());
      d->doc_access = doc_access::update;
      return 0;
    case 2:
      // A second level shows that the first was the library: for A.B, A moves from member to
      // library and B becomes the member. The library field has its own limit, so A is measured
      // again.
      if (std::strlen(d->doc_member) >= sizeof d->doc_library) {
        host_log_error("The document name's library \"" + std::string(d->doc_member) + "\" is longer than " +
                       std::to_string(sizeof d->doc_library - 1) + " characters; the statement is not carried out.");
        c.fail();
        return 0;
      }
      if (!fits(c, sizeof d->doc_member, "member")) return 0;
      // Must precede the next copy, which overwrites the member.
      copy_field(d->doc_library, sizeof d->doc_library, d->doc_member);
      copy_field(d->doc_member, sizeof d->doc_member, c.text());
      return 0;
    case 3: {
      const std::string_view word = c.text();
      // Only the first letter counts, in either case; any other word leaves the access as it was.
      const char first = word.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      if (first == 'W') d->doc_access = doc_access::write;
      if (first == 'U') d->doc_access = doc_access::update;
      return 0;
    }
    case 4:
      // Sends the name and access gathered by the earlier codes, so it has to follow them.
      return block_add_text(d, attr::library, trimmed(d->doc_library)) &&
                     block_add_text(d, attr::member, d->doc_member) && block_add_i32(d, attr::access, d->doc_access)
                 ? 0
                 : block_full(c);
    // Set before code 7, which sends the current access along with the path.
    case 6: d->doc_access = doc_access::directory; return 0;
    case 7: {
      if (!block_add(d, item_ref(attr::dir_path, d->path)) || !block_add_i32(d, attr::dir_access, d->doc_access))
        return block_full(c);
      d->path = nullptr;  // the request's now
      return 0;
    }
    case 8: return block_add_text(d, attr::dir_label, c.text()) ? 0 : block_full(c);
    // Codes 9, 11 and 12 work in turn: start the name, append each further level, then split it
    // into items.
    case 9: name_start(&d->catalog, c.text()); return 0;
    case 10:
      // Sends both catalog items empty, without going through the split.
      return block_add_text(d, attr::catalog_library, "") && block_add_text(d, attr::catalog_member, "")
                 ? 0
                 : block_full(c);
    case 11: name_append(&d->catalog, c.text()); return 0;
    case 12: return catalog_end(c);
    default: return 0;
  }
}
