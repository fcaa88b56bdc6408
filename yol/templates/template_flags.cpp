// The flag routine of template elements: every class level declares its flags
// as attributes of type 13 whose bit numbers point into the one flag area an
// element has. The value a flag had the first time a class saw it set is
// remembered by the class, so that -3 can put the flag back to it.
#include <cstring>

#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "yol/templates/template_internal.h"

namespace {
constexpr int32_t kFlagQuery = -1;
constexpr int32_t kFlagBitNumber = -2;
constexpr int32_t kFlagRestore = -3;

const AttributeDeclaration* find_flag(const ClassRecord* cls, int32_t attribute, const ClassRecord** owner) {
  for (; cls; cls = cls->parent) {
    for (const auto& d : cls->attributes) {
      if (d.id == attribute) {
        *owner = cls;
        return &d;
      }
    }
  }
  return nullptr;
}

// The remembered values, kept in the class-wide data of TEMPLATE.TEMPLATE so
// that they live exactly as long as the classes do. One row per declaring
// class and flag attribute.
struct RememberedFlag {
  const ClassRecord* cls;
  int32_t attribute;
  uint8_t value;
};
constexpr int32_t kMaxRemembered = 256;
struct RememberedFlags {
  int32_t count;
  RememberedFlag rows[kMaxRemembered];
};

RememberedFlags* remembered_table(const ClassRecord* cls) {
  for (; cls; cls = cls->parent) {
    const ClassLayout* l = cls->layout;
    if (l && l->package == "TEMPLATE" && l->class_name == "TEMPLATE")
      return static_cast<RememberedFlags*>(cls->shared_data);
  }
  return nullptr;
}

RememberedFlag* remembered(RememberedFlags* table, const ClassRecord* owner, int32_t attribute) {
  if (!table) return nullptr;
  for (int32_t i = 0; i < table->count && i < kMaxRemembered; ++i)
    if (table->rows[i].cls == owner && table->rows[i].attribute == attribute) return &table->rows[i];
  return nullptr;
}

void remember(RememberedFlags* table, const ClassRecord* owner, int32_t attribute, bool on) {
  if (!table || table->count >= kMaxRemembered || remembered(table, owner, attribute)) return;
  table->rows[table->count++] = {owner, attribute, static_cast<uint8_t>(on ? 1 : 0)};
  YOL_ASSERT(table->count <= kMaxRemembered);
}
}  // namespace

int32_t template_flag_shared_size() { return static_cast<int32_t>(sizeof(RememberedFlags)); }

std::string template_attribute_name(int32_t id) {
  const std::string_view name = wobsels(id);
  return name.empty() ? std::to_string(id) : std::string(name);
}

int32_t template_flag(const ClassRecord* cls, uint8_t* flags, uint8_t* set_mask, int32_t attribute, int32_t value) {
  const ClassRecord* owner = nullptr;
  const AttributeDeclaration* d = find_flag(cls, attribute, &owner);
  if (!d || d->type != ty::flag || d->extra < 0 || d->extra >= kFlagAreaSize * 8) {
    xpmlog(kTemplateMessages, 41, {template_attribute_name(attribute)});
    return -1;
  }
  const int32_t bit = d->extra;
  if (value == kFlagQuery) return flags[bit / 8] & (0x80u >> (bit % 8));
  if (value == kFlagBitNumber) return bit;
  RememberedFlags* table = remembered_table(cls);
  if (value == kFlagRestore) {
    if (const RememberedFlag* r = remembered(table, owner, attribute)) {
      put_flag_bit(flags, bit, r->value != 0);
      put_flag_bit(set_mask, bit, false);
    }
    return 0;
  }
  remember(table, owner, attribute, flag_bit(flags, bit));
  put_flag_bit(flags, bit, value != 0);
  put_flag_bit(set_mask, bit, true);
  return 0;
}
