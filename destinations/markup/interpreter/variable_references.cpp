/*
 * Turns the references of tagset statements into TagsetValue results. Stored arguments go through
 * simple_resolve, which switches on the node's kind; reference texts go through
 * resolve_variable_string, which switches on a kind letter. Both draw on the same readers for
 * slots, memory, streams, macros and dynamic names, and resolve_variables and expression_resolver
 * carry the second one's result into the expression reader's record or node. Texts are handed out
 * as views: macro values and decoded texts lie in kept_, so they must be used before forget() or
 * the end of this object.
 */
#include "destinations/markup/interpreter/variable_references.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/variable_slots.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"
#include "yol/include/event_template.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMacroScope = 78;
// Two slot numbers that style_slot answers with no value, without looking at the items.
constexpr int32_t kNoStyleSlot = 9999;
constexpr int32_t kNoStyleSlotText = 999;
constexpr std::string_view kIndexMark = "_Ii_";

// The host's numeric reader: a number at the text's start, 0 when none.
double read_number(std::string_view text) {
  // A view need not end in a zero byte, which strtod relies on, so the text is copied first.
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

// A byte's view points into the item itself, so a character value is good only as long as the item
// is.
TagsetValue of_item(const AttributeItem& it) {
  switch (it.type) {
    case ty::i32: return {tval::integer, static_cast<double>(it.v.i32), {}, nullptr};
    case ty::dbl: return TagsetValue::of_number(it.v.d);
    case ty::text: return TagsetValue::of_text(it.text_view());
    case ty::byte:
      if (it.v.b == 0) return {tval::character, 0, {}, nullptr};
      return {tval::character, 1, std::string_view(reinterpret_cast<const char*>(&it.v.b), 1), nullptr};
    default: return {};
  }
}

void debug_note(std::string_view what, std::string_view name) {
  if (yolv::zbugi("tagset_debug") > 0) host_log_write("Tagset debug: " + std::string(what) + " " + std::string(name));
}
}  // namespace

bool split_reference(std::string_view reference, char* kind, std::string_view* name) {
  if (reference.size() <= 2) return false;
  // The "l" goes whatever follows it, so it can't be a kind of its own: "le_3" gives kind 'e' and
  // name "3", just as "e_3" does. The character after the kind is skipped without being looked at.
  if (reference[0] == 'l') reference.remove_prefix(1);
  if (reference.size() < 2) return false;
  *kind = reference[0];
  *name = reference.substr(2);
  return true;
}

bool reference_number(std::string_view text, int32_t* out) {
  // Eleven characters are enough for -2147483648, and a sum of so few digits can't overflow the
  // 64-bit total.
  if (text.empty() || text.size() > 11) return false;
  // Digits alone (every slot reference) are read here; anything else as strtol reads it.
  int64_t digits = 0;
  bool plain = true;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') {
      plain = false;
      break;
    }
    digits = digits * 10 + (ch - '0');
  }
  if (plain) {
    *out = static_cast<int32_t>(digits);
    return true;
  }
  std::string copy(text);
  char* end = nullptr;
  const long v = std::strtol(copy.c_str(), &end, 10);
  // The whole text must be used up: "-3" gives -3, while "12a" is refused and leaves the output
  // untouched.
  if (!end || *end != 0) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool element_index_reference(std::string_view name, std::string_view* collection, std::string_view* index) {
  // The first mark splits the name, so later ones stay in the index part and an index may itself
  // be an element: "a_Ii_c_b_Ii_e_3" gives "a" and "c_b_Ii_e_3".
  const size_t mark = name.find(kIndexMark);
  if (mark == std::string_view::npos) return false;
  *collection = name.substr(0, mark);
  *index = name.substr(mark + kIndexMark.size());
  return true;
}

std::string decode_reference_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "a_20b" becomes "a b". An underscore without two characters after it, or before two that
    // strtol can't read to their end as hex, is kept as it stands.
    if (text[i] == '_' && i + 2 < text.size()) {
      const std::string hex(text.substr(i + 1, 2));
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      if (end && *end == 0) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string_view VariableReferences::text_of(const void* handle) const {
  if (!handle || !event_) return {};
  const char* text = nullptr;
  int32_t length = 0;
  Object* manager = template_data(event_)->string_manager;
  if (!manager) return {};
  // A handle already read is answered from the document's state; only a text that was found gets
  // kept there, so an empty answer is looked up again.
  if (const std::string_view* kept = state_.handle_texts.find(handle)) return *kept;
  if (failed(yolv::yolsraw(manager, static_cast<StringHandle>(const_cast<void*>(handle)), &text, &length)) || !text ||
      length <= 0)
    return {};
  const std::string_view found(text, static_cast<size_t>(length));
  state_.handle_texts.keep(handle, found);
  return found;
}

std::string_view VariableReferences::text_of(const EventArgument* a) const {
  const uint64_t now = handle_texts_generation();
  // The generation stamp tells whether the view kept in the argument still holds. Once
  // handle_texts_generation() moves on, the stored pointer is not used and the handle is read
  // anew.
  if (a->run_text_generation == now) return {a->run_text, static_cast<size_t>(a->run_text_length)};
  const std::string_view text = text_of(a->text);
  // What could not be read is asked again at the next run.
  if (!text.empty()) {
    a->run_text = text.data();
    a->run_text_length = size32(text.size());
    a->run_text_generation = now;
  }
  return text;
}

MemoryValue* VariableReferences::memory_of(const EventArgument* a) const {
  return state_.memory.find(text_of(a), a->run_memory, a->run_memory_version);
}

TagsetValue VariableReferences::style_slot(int32_t slot) const {
  if (!call_.style_items || slot == kNoStyleSlot || slot == kNoStyleSlotText || slot < 0 || slot >= kEnvSlots)
    return {};
  const AttributeItem& it = call_.style_items[slot];
  // A double is turned away here although of_item could read one, so a style slot yields an
  // integer, a text, a character or nothing.
  if (it.type != ty::i32 && it.type != ty::text && it.type != ty::byte) return {};
  return of_item(it);
}

TagsetValue VariableReferences::event_variable(int32_t number) const {
  if (!call_.slots || number < 0 || number >= kTagsetVariableCount) return {};
  const VariableSlot& slot = (*call_.slots)[number];
  if (slot.type == ty::text) return TagsetValue::of_text(slot.text);
  if (slot.type == ty::i32) return {tval::integer, static_cast<double>(slot.integer), {}, nullptr};
  if (slot.type == ty::byte) {
    const std::string_view t = call_.slots->value(number);
    // The number follows the rule of tval::character: 0 when there is no character, else 1.
    return {tval::character, t.empty() ? 0.0 : 1.0, t, nullptr};
  }
  return {};
}

// Failure and an empty name both give an empty text, not a value without type, so callers can't
// tell an undefined macro from an empty one.
TagsetValue VariableReferences::macro(std::string_view name) const {
  char* value = nullptr;
  int32_t length = 0;
  if (name.empty() || failed(xjsymgc(xtanch(), name.data(), size32(name.size()), &value, &length,
                                     kMacroScope)) ||
      !value) {
    if (value) xjsymfr(value);
    return TagsetValue::of_text({});
  }
  // The value is copied before its buffer is freed. A list keeps its strings in place as it grows,
  // so views given out earlier stay good.
  kept_.emplace_back(value, static_cast<size_t>(length > 0 ? length : 0));
  xjsymfr(value);
  return TagsetValue::of_text(kept_.back());
}

// The dynamic object, when there is one, decides alone: the resolver is not asked even if the
// object's lookup fails. Only the object gets the name in lower case; the resolver sees it as
// written.
TagsetValue VariableReferences::dynamic(std::string_view name, bool as_text) const {
  if (call_.dynamic) {
    const std::string key = lower_case(name);
    AttributeItem items[2] = {item_text(0, key), item_of(0, 0)};
    if (failed(send(call_.dynamic, sel::get, std::span(items)))) return as_text ? TagsetValue::of_text({}) : TagsetValue{};
    const TagsetValue v = of_item(items[1]);
    // A character's view would point into the local items array, which ends with this call, so it
    // is answered as no value.
    return v.type == tval::character ? TagsetValue{} : v;
  }
  if (call_.resolver) {
    // Both start out as the name itself, so a resolver that succeeds without setting them delivers
    // the name as the text.
    const char* text = name.data();
    int32_t length = size32(name.size());
    if (failed(call_.resolver(call_.resolver_data, name.data(), length, &text, &length)) || !text || length < 0)
      return TagsetValue::of_text({});
    TagsetValue v = TagsetValue::of_text({text, static_cast<size_t>(length)});
    if (!as_text) v.type = tval::none;  // the text is delivered, the type says nothing
    return v;
  }
  return as_text ? TagsetValue::of_text({}) : TagsetValue{};
}

// An absent stream and an empty one give the same 0.
TagsetValue VariableReferences::stream_test(std::string_view name) const {
  Object* s = state_.streams.find(name);
  return TagsetValue::of_number(s && static_cast<int64_t>(TagsetStreams::size(s)) != 0 ? 1 : 0);
}

// An absent variable gives no value, and one that is not a collection gives its type with a 0. A
// key or position that isn't found gives the number 0.
TagsetValue VariableReferences::element(std::string_view name, const TagsetValue& index) const {
  const MemoryValue* v = state_.memory.find(name);
  if (!v) return {};
  if (!v->collection) return {v->entry.type, 0, {}, nullptr};
  const MemoryCollection& c = *v->collection;
  if (c.dictionary) {
    std::string key(index.type == tval::text || index.type == tval::character ? index.text : std::string_view());
    // Dictionary keys are texts, so a number is written out first: 3 looks up "3" and 2.5 looks up
    // "2.5".
    if (index.is_number()) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", index.number);
      key = buffer;
    }
    auto it = c.entries.find(lower_case(key));
    if (it == c.entries.end()) return TagsetValue::of_number(0);
    return it->second.value();
  }
  // An index no list can reach (beyond its count, or no number at all) is
  // told apart before it is made an integer.
  const double wanted = index.number;
  // NaN fails both comparisons and so counts as unreachable. The cast below then gets only values
  // that fit, since converting any other double is undefined.
  const bool reachable = wanted > -2147483648.0 && wanted < 2147483648.0;
  int32_t i = reachable ? static_cast<int32_t>(wanted) : 0;
  // Positions count from 1, negative ones from the end: with 5 entries, -1 becomes 5 and -5
  // becomes 1, while -6 becomes 0 and is refused below, as a plain 0 is.
  if (i < 0) i += c.count() + 1;
  if (!reachable || i < 1 || i > c.count()) {
    debug_note("no element at", (reachable ? std::to_string(i) : std::to_string(wanted)) + " of " + std::string(name));
    return TagsetValue::of_number(0);
  }
  return c.list[static_cast<size_t>(i - 1)].value();
}

TagsetValue VariableReferences::subscript(const EventArgument* node) const {
  // Empty brackets count as index 0, which no list position matches.
  if (!node || node->kind == evarg::close_bracket) return TagsetValue::of_number(0);
  if (node->kind == evarg::quoted) return TagsetValue::of_text(text_of(node));
  // A minus sign before a number: an index counted from the end.
  if (node->kind == evarg::operator_ && text_of(node) == "-" && node->next) {
    TagsetValue v = simple_resolve(node->next);
    // The sign is its own node, so "-" and 2 arrive separately and join here into -2, which
    // element counts from the end of a list.
    v.number = -v.number;
    return v;
  }
  return simple_resolve(node);
}

TagsetValue VariableReferences::simple_resolve(const EventArgument* node) const {
  if (!node) return {};
  // Slots are read by number: only the other kinds need the node's text.
  if (node->kind == evarg::event_variable || node->kind == evarg::style_attribute) {
    TagsetValue v = node->kind == evarg::event_variable ? event_variable(node->value) : style_slot(node->value);
    // A missing number reads as 0 here and at the end of the function; resolve_variable_string
    // makes no such change.
    if (v.is_number() && expr_is_missing(v.number)) v.number = 0;
    return v;
  }
  const std::string_view text = text_of(node);
  TagsetValue v;
  switch (node->kind) {
    case evarg::quoted:
    case evarg::stream_name: return TagsetValue::of_text(text);
    case evarg::name:
    case evarg::nmvar: return macro(text);
    case evarg::dynamic:
    case evarg::at_name: return dynamic(text, false);
    case evarg::memory: {
      const MemoryValue* m = memory_of(node);
      if (!m) return {};
      v = m->value();
      break;
    }
    case evarg::stream: return stream_test(text);
    case evarg::number: return TagsetValue::of_number(read_number(text));
    // The nodes after the collection's name hold its index, so the subscript is resolved first.
    case evarg::indexed: v = element(text, subscript(node->next)); break;
    default: return {};
  }
  if (v.is_number() && expr_is_missing(v.number)) v.number = 0;
  return v;
}

// For "tab_Ii_e_3" the index is event variable 3, looked up in the collection "tab". The index
// goes back through resolve_variable_string, and as it is shorter than the name each time, nesting
// ends.
TagsetValue VariableReferences::element_reference(std::string_view name) const {
  std::string_view collection, index_reference;
  if (!element_index_reference(name, &collection, &index_reference)) return TagsetValue::of_text({});
  const MemoryValue* v = state_.memory.find(collection);
  if (!v) return TagsetValue::of_text({});
  if (!v->collection) return {};
  TagsetValue index;
  if (failed(resolve_variable_string(index_reference, &index))) return TagsetValue::of_text({});
  return element(collection, index);
}

// A reference too short to split is the one failure. An unknown kind letter succeeds with a value
// of no type, and absent slots and memory variables give an empty text.
Status VariableReferences::resolve_variable_string(std::string_view reference, TagsetValue* out) const {
  *out = {};
  char kind = 0;
  std::string_view name;
  if (!split_reference(reference, &kind, &name)) return kShortReference;
  int32_t number = 0;
  switch (kind) {
    case 'M':
    case 'N': *out = macro(name); break;
    // The test becomes a text here: one blank for a stream with content, an empty text otherwise.
    case 'S': *out = TagsetValue::of_text(stream_test(name).number != 0 ? " " : ""); break;
    case 'c': *out = element_reference(name); break;
    case 'd':
      *out = dynamic(name, true);
      if (out->type == tval::none) out->type = tval::text;
      break;
    case 'e':
      *out = reference_number(name, &number) ? event_variable(number) : TagsetValue{};
      if (out->type == tval::none) *out = TagsetValue::of_text({});
      break;
    case 'k':
      // The decoded text is a temporary, so it moves into kept_ before a view of it is given out.
      kept_.push_back(decode_reference_text(name));
      *out = TagsetValue::of_text(kept_.back());
      break;
    case 'm': {
      const MemoryValue* m = state_.memory.find(name);
      *out = m ? m->value() : TagsetValue::of_text({});
      break;
    }
    // The name is decoded before it is read: "2_2E5" becomes "2.5" and gives 2.5.
    case 'n': *out = TagsetValue::of_number(read_number(decode_reference_text(name))); break;
    case 's':
      *out = reference_number(name, &number) ? style_slot(number) : TagsetValue{};
      if (out->type == tval::none) *out = TagsetValue::of_text({});
      break;
    default: break;
  }
  // The number needs no change: a character's 1 or 0 already is its text length.
  if (out->type == tval::character) out->type = tval::text;
  return 0;
}

Status VariableReferences::resolve_variables(ExprVariable* record) const {
  if (!record || !record->reference || record->reference_length < 3) return 0;
  TagsetValue v;
  const Status s =
      resolve_variable_string({record->reference, static_cast<size_t>(record->reference_length)}, &v);
  if (v.type == tval::text) {
    const auto n = size32(v.text.size());
    record->kind = exprvar::character;
    // The 16-bit length is held between 1 and 32767 while value_length keeps the real size: an
    // empty text has 1 and 0, one of 40000 bytes has 32767 and 40000.
    record->length = static_cast<int16_t>(n > 0 ? (n > INT16_MAX ? INT16_MAX : n) : 1);
    record->value_length = n;
    if (n == 0) {
      record->text = nullptr;
    } else if (n <= kVariableInlineText) {
      std::memcpy(record->inline_text, v.text.data(), static_cast<size_t>(n));
      // The pointer leads into this very record, so a plain copy of the record would still point
      // at the first one's buffer.
      record->text = record->inline_text;
    } else {
      // A longer text is not copied, so the record depends on the storage behind the view, which
      // may be kept_.
      record->text = v.text.data();
    }
  } else if (v.is_number()) {
    record->kind = exprvar::numeric;
    record->length = kExprNumeric;
    record->number = v.number;
    record->value_length = 0;
  }
  return s;
}

// The value goes into the node as resolve_variables would put it: a reference
// too short to be one stays a name, a value of no type too.
Status VariableReferences::expression_resolver(ExprNode* node, void* arg) {
  const auto* self = static_cast<const VariableReferences*>(arg);
  if (node->name_length < 3) return 0;
  TagsetValue v;
  const Status s = self->resolve_variable_string({node->name, static_cast<size_t>(node->name_length)}, &v);
  if (failed(s)) return s;
  if (v.type == tval::text) {
    // Texts longer than kExprTextMax are cut to it, and an empty one is passed as "" so that the
    // pointer is never null.
    const int32_t n = std::min(size32(v.text.size()), kExprTextMax);
    return expr_make_text(node, n > 0 ? v.text.data() : "", n);
  }
  if (v.is_number()) expr_make_number(node, v.number);
  return 0;
}
