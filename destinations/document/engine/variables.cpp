// The variables of a member: one per readable column of the stored table's
// data object, with the type and format map, offered to the host's
// selection; finding one by name; the row length.
#include <algorithm>
#include <cstring>

#include "destinations/document/engine/engine_internal.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/parsing/names.h"
#include "yol/include/yol_services.h"

namespace edoc {
namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kWrongFormat = 60, kUnreadableFormat = 49;
constexpr int32_t kDefaultWidth = 12;
constexpr int32_t kDefaultDecimals = 3;
constexpr int32_t kMostDecimals = 32;   // above: BEST
constexpr int32_t kNoDecimals = -1;
constexpr int32_t kHandleLength = 256;  // a string handle's text when the column names no width
constexpr int32_t kMostCharacter = 32767;
constexpr int8_t kNumeric = 1, kCharacter = 2;
constexpr char kBest[] = "BEST";
constexpr char kExponent[] = "E";

// A column's flags byte marks it hidden with the bit that means "zero
// terminated" on a type 17 column, the one type that meaning applies to: on
// such a column the bit never hides it.
bool hidden(const ColumnRecord* c) {
  return (c->flags & colflag::zero_terminated) && c->type != coltype::zero_text;
}

// Hidden columns, counters and columns without a width are no variables.
bool readable(const ColumnRecord* c) {
  return c->width > 0 && c->source_kind != colsource::counter && !hidden(c);
}

bool character(const ColumnRecord* c) {
  return c->type == coltype::byte || c->type == coltype::counted || c->type == coltype::zero_text ||
         c->type == coltype::handle;
}

int32_t character_length(const ColumnRecord* c) {
  if (c->type != coltype::handle) return std::clamp(c->width, 1, kMostCharacter);
  return c->declared_width > 0 ? std::min(c->declared_width, kMostCharacter) : kHandleLength;
}

// The variable's name: the column name made a valid name (VALIDVARNAME's rule).
std::string variable_name(const std::string& column, int32_t number) {
  std::string text = column.empty() ? "COL" + std::to_string(number) : column.substr(0, kNameLength);
  text.resize(kNameLength + 1, ' ');  // room for a leading "_"
  const int32_t length = zname(zname_option_mode(), text.data(), int32_t(text.size()));
  if (length <= 0) return "COL" + std::to_string(number);
  text.resize(size_t(std::min(length, kNameLength)));
  return text;
}

// A column's own format, split into name, width and decimals; false (with the
// message logged) when it does not fit the variable or cannot be read.
bool column_format(const std::string& text, bool is_character, Variable* v) {
  if ((text[0] == '$') != is_character) {
    xpmlog(kMessageTable, kWrongFormat, {text});
    return false;
  }
  char name[kNameLength + 1] = {};
  int32_t width = -1, decimals = -1;
  if (failed(yolv::yolsplf(nullptr, text.data(), int32_t(text.size()), name, nullptr, nullptr, &width, &decimals))) {
    xpmlog(kMessageTable, kUnreadableFormat, {text});
    return false;
  }
  v->format = std::string(name, strnlen(name, kNameLength));
  while (!v->format.empty() && v->format.back() == ' ') v->format.pop_back();
  v->width = static_cast<int16_t>(std::max(width, 0));
  v->decimals = static_cast<int16_t>(std::max(decimals, 0));
  return true;
}

// A number without a format of its own: width and decimals from the column.
void numeric_format(const ColumnRecord* c, Variable* v) {
  v->width = static_cast<int16_t>(c->declared_width > 0 ? std::min(c->declared_width, 32767) : kDefaultWidth);
  const int32_t d = c->declared_decimals;
  if (d == kNoDecimals) {
    v->decimals = kDefaultDecimals;
  } else if (d > kMostDecimals) {
    v->format = kBest;
  } else if (d < 0) {
    v->format = kExponent;
    v->decimals = static_cast<int16_t>(-d);
  } else {
    v->decimals = static_cast<int16_t>(d);
  }
}

Variable make_variable(MemberBlock* m, const ColumnRecord* c, int32_t number, int32_t* offset) {
  Variable v;
  v.column = c;
  const bool is_character = character(c);
  v.type = is_character ? kCharacter : kNumeric;
  v.length = is_character ? character_length(c) : 8;
  if (!is_character) *offset = (*offset + 7) & ~7;
  v.offset = *offset;
  *offset += v.length;
  Object* strings = m->library->strings;
  v.name = variable_name(handle_text(strings, c->name), number);
  const std::string label = handle_text(strings, c->label).substr(0, kLabelLength);
  if (label != v.name) v.label = label;
  const std::string format = handle_text(strings, c->format_name);
  const bool formatted = !format.empty() && column_format(format, is_character, &v);
  if (!formatted && !is_character) numeric_format(c, &v);
  return v;
}

}  // namespace

Status build_variables(MemberBlock* m) {
  m->variables.clear();
  int32_t offset = 0, number = 0;
  for (const ColumnRecord* c = m->first; c; c = c->next)
    if (readable(c)) m->variables.push_back(make_variable(m, c, ++number, &offset));
  m->row.assign(size_t((offset + 7) & ~7), 0);
  return 0;
}

Status yveprjl(void* member, EngineSelectFn select, void* context) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  int32_t number = 0;
  for (Variable& v : m->variables) {
    EngineVariable e{};
    e.number = ++number;
    e.type = v.type;
    e.offset = v.offset;
    e.length = v.length;
    std::memcpy(e.name, v.name.data(), std::min(v.name.size(), sizeof e.name - 1));
    e.name_length = static_cast<int16_t>(v.name.size());
    e.label = v.label;
    e.format = v.format;
    e.width = v.width;
    e.decimals = v.decimals;
    v.selected = !select || select(context, &e) != 0;
  }
  return 0;
}

Status yvefind(void* member, const char* name, int32_t length, int32_t* number) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (!name || length < 0 || !number) return st::bad_item;
  std::string wanted = upper_case(std::string_view(name, size_t(length)));
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  for (size_t i = 0; i < m->variables.size(); ++i) {
    if (!m->variables[i].selected || upper_case(m->variables[i].name) != wanted) continue;
    *number = int32_t(i) + 1;
    return 0;
  }
  return eng_st::no_variable;
}

Status yveprjd(void* member) { return open_member(member) ? 0 : eng_st::not_assigned; }

Status yveprje(void* member, int32_t* row_length) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (row_length) *row_length = int32_t(m->row.size());
  return 0;
}

Status yvenamf(void* member) { return open_member(member) ? 0 : eng_st::not_assigned; }

}  // namespace edoc
