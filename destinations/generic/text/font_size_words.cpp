/*
 * Turns the font size an environment specifies into one of seven size words and puts it in the
 * resolved slot. A size counts only if it is a plain number or a record with unit 0, and only if
 * one of the two switches is on. Otherwise the resolved size is left alone, apart from its type
 * when no size is set.
 */
#include "destinations/generic/include/text/font_size_words.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"

namespace {
constexpr std::array<std::string_view, 7> kSizeWords = {"xx-small", "x-small", "small",   "medium",
                                                        "large",    "x-large", "xx-large"};

// A missing value has its top 16 bits all set.
bool missing(double v) { return (std::bit_cast<uint64_t>(v) >> 48) == 0xFFFFu; }

// The amount and unit of a set font size; false when it holds no measure.
bool measure_of(const AttributeItem& in, double* amount, int32_t* unit) {
  *unit = 0;
  // These two types carry a pointer to a record with its own unit; the plain numbers below keep
  // unit 0.
  if (in.type == ty::v64 || in.type == ty::pointer) {
    const auto* r = static_cast<const SizeRecord*>(in.v.ptr);
    if (!r) return false;
    *amount = r->value;
    *unit = r->unit;
    return true;
  }
  if (in.type == ty::dbl) {
    *amount = in.v.d;
    return true;
  }
  if (in.type == ty::i32 || in.type == ty::i16 || in.type == ty::i64 || in.type == ty::byte) {
    *amount = gen_slot_int(in);
    return true;
  }
  return false;
}
}  // namespace

std::string_view genio_size_word(double amount) {
  // Sizes run from 1 to 7 and fractions are cut: 3.9 gives index 2, small; 0 gives xx-small and 12
  // gives xx-large.
  const double clamped = std::fmin(std::fmax(amount, 1.0), 7.0);
  return kSizeWords[static_cast<size_t>(clamped - 1.0)];
}

void genio_font_size_words(EnvironmentData* e, bool generic_switch, bool text_switch) {
  e->resolved[0] = e->specified[0];
  const AttributeItem& in = e->specified[envslot::font_size];
  AttributeItem& out = e->resolved[envslot::font_size];
  if (!gen_slot_set(in)) {
    out.type = ty::text;
    return;
  }
  double amount = 0;
  int32_t unit = 0;
  if (!measure_of(in, &amount, &unit) || std::isnan(amount) || missing(amount)) return;
  if (!(generic_switch || text_switch) || unit != 0) return;
  // item_text builds a whole new item, so the slot's id is saved first.
  const int16_t id = out.id;
  out = item_text(id, genio_size_word(amount));
}
