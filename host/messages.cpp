#include "host/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
// Sorted by table, then number.
constexpr Message kMessages[] = {
    {205, 95, Severity::note, "ERROR"},   {205, 96, Severity::note, "NOTE"},
    {205, 97, Severity::note, "WARNING"}, {205, 98, Severity::note, "FATAL"},
    {205, 99, Severity::note, "line"},    {205, 100, Severity::note, "column"},
    {249, 121, Severity::note, "The colour %1 is not a gray; gray level %2 is used."},
    {580, 32, Severity::warning, "The name %1 in the expression is not a known variable."},
    {580, 72, Severity::warning, "Apparent symbolic reference %1 not resolved."},
    {580, 166, Severity::warning, "The value of the macro variable %1 is not a number."},
    {580, 172, Severity::warning, "A translation value must be a character expression; its result kind is %1."},
    {580, 278, Severity::note, "VIEW"},
    {580, 496, Severity::note, "STATGRAPHICS"},
    {580, 622, Severity::note, "AUTHOR"},
    {580, 623, Severity::note, "OPERATOR"},
    {580, 624, Severity::note, "PATH"},
    {580, 625, Severity::note, "USE_PATH"},
    {580, 626, Severity::note, "FILE"},
    {580, 627, Severity::note, "STYLE"},
    {580, 628, Severity::note, "STYLESHEET"},
    {580, 629, Severity::note, "RECORD_SEPARATOR"},
    {580, 630, Severity::note, "ENCODING"},
    {580, 631, Severity::note, "METATEXT"},
    {580, 632, Severity::note, "HEADTEXT"},
    {580, 633, Severity::note, "GTITLE"},
    {580, 634, Severity::note, "GFOOTNOTE"},
    {580, 635, Severity::note, "KEEPN"},
    {580, 636, Severity::note, "DATE"},
    {580, 637, Severity::note, "BODYTITLE"},
    {580, 638, Severity::note, "COLUMNS"},
    {580, 639, Severity::note, "COLOR"},
    {580, 640, Severity::note, "CONTENTS"},
    {580, 641, Severity::note, "PDFNOTE"},
    {580, 642, Severity::note, "STARTUP"},
    {580, 644, Severity::note, "LIBRARY"},
    {580, 645, Severity::note, "MEMBER"},
    {580, 646, Severity::note, "CATALOG_LIBRARY"},
    {580, 647, Severity::note, "CATALOG_MEMBER"},
    {580, 648, Severity::note, "PDFMARK"},
    {580, 656, Severity::note, "NO"},
    {580, 657, Severity::note, "YES"},
    {580, 658, Severity::note, "IMAGE_DPI"},
    {580, 659, Severity::warning, "The value \"%3\" of %2 in registry key %1 is not valid. Valid values are: %4."},
    {580, 663, Severity::note, "ON"},
    {580, 664, Severity::note, "OFF"},
    {580, 668, Severity::note, "BOOKMARKLIST"},
    {580, 669, Severity::note, "SHOW"},
    {580, 670, Severity::note, "HIDE"},
    {580, 671, Severity::note, "NONE"},
    {580, 672, Severity::note, "FULL"},
    {580, 673, Severity::note, "GREY"},
    {580, 674, Severity::note, "GRAY"},
    {580, 675, Severity::note, "MONO"},
    {580, 676, Severity::note, "BW"},
    {580, 677, Severity::note, "NOBACKGROUND"},
    {580, 678, Severity::note, "BACKGROUND"},
    {580, 679, Severity::note, "CHARSET"},
    {580, 680, Severity::note, "TRANTAB"},
    {580, 683, Severity::warning,
     "The value \"%3\" of %2 in registry key %1 is not a known translation table or encoding."},
    {580, 684, Severity::note, "COLUMN_SEPARATOR"},
    {580, 706, Severity::warning, "The value of %2 in registry key %1 must be a positive number."},
    {580, 707, Severity::note, "TRANSPARENT"},
    {580, 708, Severity::note, "OPAQUE"},
};

struct StatusText {
  uint32_t code;
  const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {0x80000803u, "Out of memory."},
    {0x80008001u, "The class has no method for this request."},
    {0x80008002u, "The attribute is not set."},
    {0x80008008u, "Class %1 was not found in module %2."},
    {0x80008015u, "An unknown item was given."},
    {0x80008021u, "Too few items were given to %2."},
    {0x8000200Du, "The number does not fit its field."},
    {0x80002035u, "The encoding name is not known."},
    {0x8001B009u, "The requested message or value does not exist."},
    {0x8001C001u, "The file request is not valid."},
    {0x8001C002u, "The catalog could not be read or written."},
    {0x8001C003u, "The record is too long for the file."},
    {0x8001C004u, "The file is not open in that direction."},
    {0x8001C005u, "The library is read-only."},
    {0x8001C006u, "The catalog entry was not found."},
    {0x8001C00Au, "The catalog entry ended before the record asked for."},
    {0x8001D008u, "Syntax error in the expression: %1"},
    {0x8001D009u, "%1"},
    {0x8001D00Au, "The expression still holds a string-table reference: %1"},
    {0x8001D00Bu, "The stored expression is malformed: %1"},
    {0x8001D00Cu, "The expression is nested too deeply: %1"},
    {0x8001D00Du, "The expression cannot be stored: %1"},
    {0x80122001u, "The output system has no session control block."},
    {0x80122002u, "The output system has no task control block."},
    {0x80122004u, "Invalid arguments were given to %2."},
    {0x80122018u, "A stored stream could not be read."},
    {0x80122019u, "A stream could not be written."},
    {0x8012213Fu, "The request failed."},
};
}  // namespace

const Message* host_message(int32_t table, int32_t number) {
  for (const auto& m : kMessages)
    if (m.table == table && m.number == number) return &m;
  return nullptr;
}

std::string host_status_message(Status status) {
  uint32_t code = static_cast<uint32_t>(status) & st::kMask;
  for (const auto& t : kStatusTexts)
    if ((t.code & st::kMask) == code) return t.text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Request failed with status 0x%08X.", static_cast<uint32_t>(status));
  return buf;
}

Status xpmstr(int32_t table, int32_t number, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  const char* text = nullptr;
  int32_t n = 0;
  if (Status s = wkread(table, number, &text, &n); failed(s)) return s;
  if (capacity > 0 && buffer) {
    n = std::min(n, capacity - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = 0;
  }
  if (length) *length = n;
  return 0;
}

Status xpmlog(int32_t table, int32_t number, std::initializer_list<std::string> substitutions) {
  const char* text = nullptr;
  int32_t length = 0;
  if (Status s = wkread(table, number, &text, &length); failed(s)) return s;
  const Message* m = host_message(table, number);
  std::string line = host_apply_substitutions(std::string_view(text, static_cast<size_t>(length)),
                                              std::vector<std::string>(substitutions));
  host_log(m ? m->severity : Severity::note, line);
  return 0;
}

namespace {
// Messages defined at run time. Texts are never freed, so that an address that
// wkread gave stays readable after the message is replaced.
struct DefinedMessages {
  std::deque<std::string> texts;
  std::map<std::pair<int32_t, int32_t>, const std::string*> index;
};
DefinedMessages& defined() {
  static DefinedMessages d;
  return d;
}
}  // namespace

void host_message_define(int32_t table, int32_t number, std::string_view text) {
  auto& d = defined();
  d.texts.emplace_back(text);
  d.index[{table, number}] = &d.texts.back();
}

Status wkread(int32_t table, int32_t number, const char** text, int32_t* length) {
  if (text) *text = nullptr;
  if (length) *length = 0;
  auto& d = defined();
  if (auto it = d.index.find({table, number}); it != d.index.end()) {
    if (text) *text = it->second->data();
    if (length) *length = static_cast<int32_t>(it->second->size());
    return 0;
  }
  const Message* m = host_message(table, number);
  if (!m) return st::make(0x8001B009u);
  if (text) *text = m->text;
  if (length) *length = static_cast<int32_t>(std::strlen(m->text));
  return 0;
}
