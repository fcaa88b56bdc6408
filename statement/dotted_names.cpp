// Names the statement reads level by level and splits into library and member.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/parsing/names.h"
#include "statement/actions.h"

namespace {
constexpr int32_t kNameNotSplit = 453;
}  // namespace

// With the length at 0, name_append writes the first level without a leading dot.
void name_start(DottedName* name, std::string_view level) {
  name->length = 0;
  name_append(name, level);
}

void name_append(DottedName* name, std::string_view level) {
  const int32_t room = static_cast<int32_t>(sizeof name->text);
  // Whatever passes the end of the buffer is cut, and no NUL is written: with 3 bytes left,
  // appending "ABCD" stores ".AB". A full buffer takes nothing more.
  if (name->length > 0 && name->length < room) name->text[name->length++] = '.';
  const int32_t n = std::min<int32_t>(size32(level.size()), room - name->length);
  std::memcpy(name->text + name->length, level.data(), static_cast<size_t>(n));
  name->length += n;
}

std::string_view name_view(const DottedName& name) {
  return std::string_view(name.text, static_cast<size_t>(name.length));
}

std::string default_library() {
  char library[8];
  // The name comes back in a blank-padded field of 8 without a NUL, hence the fixed length and the
  // trimming below.
  std::memset(library, ' ', sizeof library);
  if (failed(xhldflb(library))) return "WORK";
  std::string_view v(library, sizeof library);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

bool split_store_name(const DottedName& name, const char* what, std::string* library, std::string* member) {
  std::vector<std::string_view> parts;
  // Splits into at most two levels: "A.B" gives library A and member B, while "B" alone gets the
  // default library. On failure both outputs stay untouched.
  if (znamdiv(name_view(name), 2, &parts) != 0) {
    xpmlog(580, kNameNotSplit, {what, std::string(name_view(name))});
    return false;
  }
  *library = parts.size() == 2 ? std::string(parts[0]) : default_library();
  *member = std::string(parts.back());
  return true;
}
