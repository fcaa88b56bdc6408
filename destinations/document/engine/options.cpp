// Data-set options of a member's open: DOC_SEQNO=n picks the n-th copy of a
// name; every other option is the host's.
#include <charconv>
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "host/core/letter_case.h"

namespace edoc {
namespace {
constexpr char kSequenceOption[] = "DOC_SEQNO";

// The whole text must be digits: "3" gives 3, while "3x", "+3", " 3", an empty text, "0", "-2" and
// a value past 32 bits are refused and leave *out as it was.
bool positive_number(std::string_view text, int32_t* out) {
  int32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n <= 0) return false;
  *out = n;
  return true;
}
}  // namespace

Status yoepars(void*, EngineOption* option) {
  if (!option || !option->record) return st::bad_item;
  if (upper_case(option->name) != kSequenceOption) return eng_st::not_engine;
  int32_t sequence = 0;
  if (!option->has_value || !positive_number(option->value, &sequence)) {
    option->substitution = kSequenceOption;
    return eng_st::bad_option;
  }
  // A record made by an earlier call is used again, so a repeated DOC_SEQNO replaces the number
  // instead of leaking a record; yoepfr deletes it.
  auto* record = static_cast<OptionRecord*>(*option->record);
  if (!record && !(record = new (std::nothrow) OptionRecord)) return st::out_of_memory;
  record->sequence = sequence;
  *option->record = record;
  return 0;
}

Status yoepfr(void* record) {
  delete static_cast<OptionRecord*>(record);
  return 0;
}

}  // namespace edoc
