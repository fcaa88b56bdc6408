// Options of the DOCUMENT destination: NAME=, DIR=( PATH= LABEL= ) and CATALOG=.
#include <cstring>
#include <string>

#include "host/libraries.h"
#include "host/messages.h"
#include "host/methods.h"
#include "statement/actions.h"

namespace {
constexpr int32_t kNameNotSplit = 453;

// Access codes of the document store.
namespace doc_access {
constexpr int32_t write = 2;
constexpr int32_t directory = 8;
constexpr int32_t update = 10;
}  // namespace doc_access

std::string_view trimmed(const char* field) {
  std::string_view v(field);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

void copy_field(char* field, size_t size, std::string_view text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The session's default library, blanks stripped.
std::string default_library() {
  char library[8];
  std::memset(library, ' ', sizeof library);
  if (failed(xhldflb(library))) return "WORK";
  std::string_view v(library, sizeof library);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

Status catalog_end(const ActionCall& c) {
  StatementData* d = c.d;
  const std::string_view name(d->catalog, static_cast<size_t>(d->catalog_length));
  const size_t dot = name.find('.');
  std::string library = dot == std::string_view::npos ? default_library() : std::string(name.substr(0, dot));
  const std::string_view member = dot == std::string_view::npos ? name : name.substr(dot + 1);
  if (library.size() > 8 || member.size() > 32 || member.empty()) {
    xpmlog(580, kNameNotSplit, {"DOCUMENT", std::string(name)});
    return 0;
  }
  return block_add_text(d, attr::catalog_library, library) && block_add_text(d, attr::catalog_member, member)
             ? 0
             : block_full(c);
}

void catalog_append(StatementData* d, std::string_view part, bool dotted) {
  const int32_t room = static_cast<int32_t>(sizeof d->catalog) - 1;
  if (dotted && d->catalog_length < room) d->catalog[d->catalog_length++] = '.';
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(part.size()), room - d->catalog_length);
  std::memcpy(d->catalog + d->catalog_length, part.data(), static_cast<size_t>(n));
  d->catalog_length += n;
}
}  // namespace

Status document_option(const ActionCall& c) {
  StatementData* d = c.d;
  switch (c.value(2)) {
    case 1:
      std::memset(d->doc_library, ' ', sizeof d->doc_library - 1);
      copy_field(d->doc_member, sizeof d->doc_member, c.text());
      d->doc_access = doc_access::update;
      return 0;
    case 2:
      copy_field(d->doc_library, sizeof d->doc_library, d->doc_member);
      copy_field(d->doc_member, sizeof d->doc_member, c.text());
      return 0;
    case 3: {
      const std::string_view word = c.text();
      const char first = word.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
      if (first == 'W') d->doc_access = doc_access::write;
      if (first == 'U') d->doc_access = doc_access::update;
      return 0;
    }
    case 4:
      return block_add_text(d, attr::library, trimmed(d->doc_library)) &&
                     block_add_text(d, attr::member, d->doc_member) && block_add_i32(d, attr::access, d->doc_access)
                 ? 0
                 : block_full(c);
    case 6: d->doc_access = doc_access::directory; return 0;
    case 7: {
      if (!block_add(d, item_ref(attr::dir_path, d->path)) || !block_add_i32(d, attr::dir_access, d->doc_access))
        return block_full(c);
      d->path = nullptr;  // the request's now
      return 0;
    }
    case 8: return block_add_text(d, attr::dir_label, c.text()) ? 0 : block_full(c);
    case 9:
      d->catalog_length = 0;
      catalog_append(d, c.text(), false);
      return 0;
    case 10:
      return block_add_text(d, attr::catalog_library, "") && block_add_text(d, attr::catalog_member, "")
                 ? 0
                 : block_full(c);
    case 11: catalog_append(d, c.text(), true); return 0;
    case 12: return catalog_end(c);
    default: return 0;
  }
}
