// PRINTER.ENVIRONMENT: the style attributes of an element resolved for the
// printer: texts taken over, lengths in whole device units, colours and the
// font as the objects the environment manager keeps for the device, the
// justification letters upper-cased. What the formatting engine reads of a
// resolved record it reads in these forms (a colour or font object, device
// units as a 32-bit number).
#include <cctype>
#include <cmath>

#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/printer/classes.h"
#include "destinations/printer/document/environment_images.h"
#include "host/classes/methods.h"

namespace {
enum class Kind { none, text, image, length, colour, letter, integer, font };

struct SlotKinds {
  Kind kinds[kEnvSlots] = {};
  constexpr SlotKinds() {
    for (int32_t s : {1, 2, 12, 16, 23, 80, 81, 82, 83, 84}) kinds[s] = Kind::text;
    for (int32_t s : {3, 4, 14}) kinds[s] = Kind::image;
    for (int32_t s : {34, 35, 36, 37, 43, 44, 45, 46, 47, 49, 50, 76, 77, 78, 79}) kinds[s] = Kind::length;
    for (int32_t s : {53, 55, 56, 57, 58, 59, 72, 73, 74, 75}) kinds[s] = Kind::colour;
    for (int32_t s : {85, 87}) kinds[s] = Kind::letter;
    for (int32_t s : {99, 100}) kinds[s] = Kind::integer;
    kinds[envslot::font] = Kind::font;
  }
};
constexpr SlotKinds kKinds;

constexpr int32_t kMissing = static_cast<int32_t>(0x80000001u);

// The default of an unset length: one unit of the default unit for the border
// width and spacing, the missing mark for the margins and indent, else 0.
double length_default(int32_t slot) {
  if (slot == 34 || slot == 35) return 1;
  if ((slot >= 44 && slot <= 47) || slot == 50) return kMissing;
  return 0;
}

int32_t device_length(PageGlobals* g, int32_t slot, const AttributeItem& in) {
  LengthValue v{length_default(slot), 0, nullptr};
  if ((in.type == ty::pointer || in.type == ty::v64) && in.v.ptr) {
    const auto* size = static_cast<const SizeRecord*>(in.v.ptr);
    v.value = size->value;
    v.unit = size->unit;
  } else if (in.type == ty::dbl) {
    v.value = in.v.d;
  } else if (gen_slot_set(in)) {
    v.value = gen_slot_int(in);
  }
  if (v.value == kMissing) return kMissing;  // the missing mark stays as it is
  const double units = resolve_size(g, v, 0) + 0.5;
  return units >= INT32_MAX ? INT32_MAX : units <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(std::floor(units));
}

Status colour_slot(EnvironmentData* e, int32_t slot, AttributeItem& out) {
  out = item_ptr(out.id, nullptr);
  out.status = envstatus::set_to_none;
  if (!e->manager) return 0;
  AttributeItem ask[] = {item_list(0, e->specified, kEnvSlots), item_i32(0, slot), item_obj_out(0)};
  Status s = send(e->manager, sel::get_color, ask);
  if (failed(s)) return s;
  Object* colour = ask[2].v.obj;
  if (!colour) return 0;
  AttributeItem record = item_of(attr::device_record, ty::pointer);
  s = send(colour, sel::get_attrs, record);
  if (status_is(s, st::attr_not_set)) return 0;  // no colour
  if (failed(s)) return s;
  // The engine asks the object for its colour; the object keeps the device record.
  out = item_obj(out.id, colour);
  return 0;
}

Status font_slot(EnvironmentData* e, AttributeItem& out) {
  if (!e->manager) return 0;
  AttributeItem ask[] = {item_list(0, e->specified, kEnvSlots), item_obj_out(0)};
  Status s = send(e->manager, sel::get_font, ask);
  if (failed(s)) return s;
  if (ask[1].v.obj) out = item_obj(out.id, ask[1].v.obj);
  return 0;
}

Status resolve_slot(Object* env, EnvironmentData* e, int32_t slot) {
  const AttributeItem& in = e->specified[slot];
  AttributeItem& out = e->resolved[slot];
  const int16_t id = in.id ? in.id : gen_slot_id(slot);
  switch (kKinds.kinds[slot]) {
    case Kind::none: return 0;
    case Kind::text:
      if (gen_slot_set(in)) out = in;
      else out = item_text(id, "");
      break;
    case Kind::image:
      out.id = id;
      pso_resolve_image(env, e, slot, out);
      break;
    case Kind::length:
      // A width or height the style does not give stays unset: a table cell
      // then takes the width its column is laid out to, not a fixed one.
      if ((slot == envslot::width || slot == envslot::height) && !gen_slot_set(in)) out = in;
      else out = item_i32(id, device_length(e->globals, slot, in));
      break;
    case Kind::colour: out.id = id; return colour_slot(e, slot, out);
    case Kind::letter: {
      AttributeItem letter = item_of(id, ty::byte);
      letter.v.b = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(gen_slot_letter(in))));
      out = letter;
      break;
    }
    case Kind::integer: out = gen_slot_set(in) ? in : item_i32(id, 0); break;
    case Kind::font: out.id = id; return font_slot(e, out);
  }
  out.id = id;
  return 0;
}

Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  EnvironmentData* e = genenv_data(self);
  if (!e->globals) return 0;
  for (int32_t slot = 1; slot <= kLastStyleSlot; ++slot) {
    Status s = resolve_slot(self, e, slot);
    if (failed(s)) return s;
  }
  return send(self, sel::resolve_rules);
}

Status env_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    pso_release_images(self);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

constexpr Method kMethods[] = {
    {sel::resolve, env_resolve, Bind::instance},
    {sel::delete_, env_delete, Bind::instance},
};
}  // namespace

Status psoenv(ClassRequest* request) {
  int32_t offset = 0;
  const Status s =
      printer_level_class(request, "ENVIRONMENT", "ENVIRONMENT", sizeof(PsoEnvData), kMethods, {}, &offset);
  pso_env_set_offset(offset);
  return s;
}
