// Where the export's values come from besides the element itself: the caller's
// source objects, the host's macro variables, and the words that read as on or
// off. Also the names the export's messages use.
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/core/item_type_names.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "hostcm/strings.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"
#include "yol/templates/template_interface.h"

namespace {
// The host's scope of the global symbol table.
constexpr int32_t kGlobalScope = 78;

// Strips spaces only, so a tab stays; the result is a view into the caller's text, not a copy.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool any_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (wzsteqn(text.data(), size32(text.size()), w.data(), size32(w.size())))
      return true;
  }
  return false;
}

// An attribute without a system name is shown by its number in decimal, so a message never has an
// empty name.
std::string attribute_name(int32_t attribute) {
  std::string_view n = wobsels(attribute);
  return n.empty() ? std::to_string(attribute) : std::string(n);
}
}  // namespace

// Asks the sources in the caller's order and skips null slots; the first answer whose type is not
// 0 wins, so an earlier source hides later ones. When none answers, the item returned has type 0,
// which resolve_reference turns into no_value.
AttributeItem export_dynamic_value(const ExportCall& call, StringHandle name) {
  for (int32_t i = 0; i < call.source_count; ++i) {
    if (!call.sources[i]) continue;
    AttributeItem value = yolscvl(call.sources[i], name, true);
    if (value.type != 0) return value;
  }
  return item_of(attr::positional, 0);
}

std::string export_text(const ExportCall& call, StringHandle handle) {
  if (!handle) return {};
  return yolgstr_copy(call.manager(), handle);
}

// On false, *value is left untouched. A variable that exists but is empty still counts as found,
// and the caller has to test for that.
bool export_macro_value(ExportCall& call, std::string_view name, std::string* value) {
  if (name.empty() || name.size() > macro::kMaxNameLength) return false;
  // The anchor is kept in the call, so later lookups of the same export reuse it.
  if (!call.anchor) call.anchor = xtanch();
  char* text = nullptr;
  int32_t length = 0;
  Status s = xjsymgc(call.anchor, name.data(), size32(name.size()), &text, &length, kGlobalScope);
  const bool found = !failed(s) && text;
  // A negative length is taken as 0 before the cast, since -1 as a size_t would ask for an
  // enormous copy. The copy must come before the buffer is released below.
  if (found) value->assign(text, static_cast<size_t>(length > 0 ? length : 0));
  if (text) xjsymfr(text);
  return found;
}

// Gives 0 for an off word, 1 for an on word and -1 for anything else: " YES " is trimmed and gives
// 1, "2" gives -1.
int32_t export_boolean_word(std::string_view text) {
  text = trimmed(text);
  if (any_of(text, {"NO", "_NO_", "0", "FALSE", "OFF", "_OFF_"})) return 0;
  if (any_of(text, {"ON", "_ON_", "TRUE", "1", "YES", "_YES_"})) return 1;
  return -1;
}

std::string export_type_name(uint16_t type) { return type == kObjectArrayType ? "OBJECTS" : ty::name(type); }

void export_type_message(int32_t attribute, const std::string& wanted, uint16_t stored) {
  xpmlog(580, 42, {attribute_name(attribute), wanted, export_type_name(stored)});
}

void export_not_number_message(std::string_view name) { xpmlog(580, 166, {std::string(name)}); }
