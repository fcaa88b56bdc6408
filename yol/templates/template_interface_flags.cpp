// The effective flags of export_interface: the flag areas of the element's
// parent chain merged by their set masks (a nearer level's explicit settings
// win), with the flags that depend on a variable applied level by level.
//
// Everything is computed in the caller's area and in memory of this call. The
// levels' set masks are not marked and nothing is remembered in the class: a
// flag put back to its remembered value takes the value it had in this call
// before a variable first changed it. So an export never changes a template
// that other readers share, and its answer does not depend on earlier exports.
#include <cstring>
#include <string>

#include "host/core/assert.h"
#include "host/formats/format_values.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/templates/template_interface.h"

namespace {
constexpr int32_t kMaxLevels = 30;

// Values of the flag routine that do not set a flag.
constexpr int32_t kFlagBack = -3;
constexpr int32_t kFlagAsk = -1;
constexpr int32_t kFlagBitNumber = -2;

struct FlagStep {
  ExportCall& call;
  const ClassRecord* cls;  // the element's class: its chain declares the flags
  uint8_t* area;           // the caller's flags
  uint8_t remembered[kFlagAreaSize] = {};  // value before the first change in this call
  uint8_t changed[kFlagAreaSize] = {};     // bits this call has remembered
};

// The flag's bit number, or -1 (message 41) when it is no flag of the class chain.
int32_t bit_number(const FlagStep& step, int32_t attribute) {
  // The routine only reads for this value; it is still given copies.
  uint8_t flags[kFlagAreaSize], mask[kFlagAreaSize] = {};
  std::memcpy(flags, step.area, sizeof flags);
  return template_flag(step.cls, flags, mask, attribute, kFlagBitNumber);
}

void set_flag(FlagStep& step, int32_t attribute, bool on) {
  const int32_t bit = bit_number(step, attribute);
  if (bit < 0) return;
  if (!flag_bit(step.changed, bit)) {
    put_flag_bit(step.changed, bit, true);
    put_flag_bit(step.remembered, bit, flag_bit(step.area, bit));
  }
  put_flag_bit(step.area, bit, on);
}

void put_back(FlagStep& step, int32_t attribute) {
  const int32_t bit = bit_number(step, attribute);
  if (bit >= 0 && flag_bit(step.changed, bit)) put_flag_bit(step.area, bit, flag_bit(step.remembered, bit));
}

void set_by_word(FlagStep& step, int32_t attribute, std::string_view word) {
  const int32_t on = export_boolean_word(word);
  if (on >= 0) set_flag(step, attribute, on != 0);
}

// A dynamic variable's value, by its type.
void apply_dynamic(FlagStep& step, int32_t attribute, const AttributeItem& value) {
  switch (value.type) {
    case ty::byte: set_flag(step, attribute, value.v.b != 0); break;
    case ty::i16: set_flag(step, attribute, value.v.i16 != 0); break;
    case ty::i32: set_flag(step, attribute, value.v.i32 != 0); break;
    case ty::i64: set_flag(step, attribute, value.v.i64 != 0); break;
    case ty::dbl:
      if (!wzmis(value.v.d)) set_flag(step, attribute, value.v.d != 0);
      break;
    case ty::flag:
      if (value.p.flag == kFlagBack) put_back(step, attribute);
      else if (value.p.flag != kFlagAsk && value.p.flag != kFlagBitNumber) set_flag(step, attribute, value.p.flag != 0);
      break;
    case ty::text: set_by_word(step, attribute, value.text_view()); break;
    case ty::handle:
      set_by_word(step, attribute, export_text(step.call, static_cast<StringHandle>(value.v.ptr)));
      break;
    default: export_type_message(attribute, "BOOL", value.type); break;
  }
}

void apply_numeric_macro(FlagStep& step, int32_t attribute, const std::string& name) {
  std::string text;
  if (!export_macro_value(step.call, name, &text)) return;
  double d = 0;
  if (failed(xfxin(text.data(), size32(text.size()), 0, 0, &d))) export_not_number_message(name);
  set_flag(step, attribute, !wzmis(d) && d != 0);
}

// One extra item: a flag attribute (its id) and where its setting comes from.
void apply_extra(FlagStep& step, const AttributeItem& item) {
  if (item.type != ty::list || item.v.counted.len < 1 || !item.p.items) return;
  const AttributeItem& nested = item.p.items[0];
  if (nested.id == tsource::undefined) {
    put_back(step, item.id);
    return;
  }
  const auto name = static_cast<StringHandle>(nested.type == ty::handle ? nested.v.ptr : nullptr);
  if (!name) return;
  switch (nested.id) {
    case tsource::macro: {
      std::string text;
      if (export_macro_value(step.call, export_text(step.call, name), &text) && !text.empty())
        set_by_word(step, item.id, text);
      break;
    }
    case tsource::numeric_macro: apply_numeric_macro(step, item.id, export_text(step.call, name)); break;
    case tsource::dynamic: {
      const AttributeItem value = export_dynamic_value(step.call, name);
      if (value.type != 0) apply_dynamic(step, item.id, value);
      break;
    }
    default: break;
  }
}

// The element and its parents, nearest first; message 189 at the limit.
int32_t collect_levels(const ExportCall& call, Object* element, const TemplateData* levels[kMaxLevels]) {
  int32_t n = 0;
  for (Object* o = element; o; o = template_data(o)->parent) {
    levels[n++] = template_data(o);
    if (n == kMaxLevels) {
      xpmlog(580, 189, {export_text(call, call.data->name), std::to_string(kMaxLevels)});
      break;
    }
  }
  YOL_ASSERT(n <= kMaxLevels);
  return n;
}
}  // namespace

void export_effective_flags(ExportCall& call, Object* element, uint8_t* area) {
  const TemplateData* levels[kMaxLevels];
  const int32_t n = collect_levels(call, element, levels);
  FlagStep step{call, element->cls, area};
  for (int32_t i = n - 1; i >= 0; --i) {
    const TemplateData* level = levels[i];
    if (i == n - 1) {
      std::memcpy(area, level->flags, kFlagAreaSize);
    } else {
      for (int32_t b = 0; b < kFlagAreaSize; ++b)
        area[b] = static_cast<uint8_t>((area[b] & ~level->set_mask[b]) | (level->flags[b] & level->set_mask[b]));
    }
    for (const ElementEntry* e = level->extra_list; e; e = e->next) apply_extra(step, e->item);
  }
}
