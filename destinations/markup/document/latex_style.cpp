/*
 * Turns one style value into LaTeX text. latex_slot_text sorts the slot number into a kind and
 * hands the value to family, length, colour or keyword, which, apart from colour, read fixed
 * positions of kTable; moving a table entry therefore changes their results. An empty text is
 * still a result, which env_resolve writes over the slot, whereas nullopt makes it leave the slot
 * alone.
 */
#include "destinations/markup/document/latex_style.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "destinations/generic/include/gendoc/env_record.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
// Entries 1 to 10 are indexed by the unit code itself, the later groups by an offset plus a value.
// Positions not assigned stay empty, and the helpers pass that on as no text.
constexpr std::array<std::string_view, 47> kTable = [] {
  std::array<std::string_view, 47> t{};
  t[1] = "pt", t[2] = "in", t[3] = "cm", t[6] = "mm", t[8] = "ex", t[9] = "em", t[10] = "pc";
  for (int32_t i = 15; i <= 18; ++i) t[i] = "\\bfseries";
  t[20] = "\\itshape", t[21] = "\\slshape";
  t[28] = "auto", t[29] = "no", t[30] = "yes";
  for (int32_t i = 31; i <= 35; ++i) t[i] = "\\sffamily";
  t[36] = t[37] = "\\ttfamily";
  t[38] = "\\sffamily", t[39] = "\\ttfamily";
  t[40] = "\\scriptsize", t[41] = "\\footnotesize", t[42] = "\\small", t[43] = "\\normalsize";
  t[44] = "\\large", t[45] = "\\Large";
  return t;
}();

// The family names searched in order, and the table entry of each.
constexpr std::string_view kFamilies[] = {"arial",   "verdana", "helv", "sans-serif", "arial, helvetica, helv",
                                          "courier", "fixed"};
// kFamilies[i] pairs with entry 31 + i, so both lists must keep the same order: "Courier New"
// matches "courier" at index 5 and gives entry 36, \ttfamily.
constexpr int32_t kFirstFamily = 31;

namespace unit {
constexpr int32_t bare = 0, in = 2, px = 4, percent = 5, spx = 7;
}
constexpr int32_t kFontSizeSlot = 42;
constexpr int32_t kSizeWords = 40;
constexpr int32_t kLargestStep = 5;

std::string format(double v, std::string_view unit_text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return std::string(buf) + std::string(unit_text);
}

std::string family(const AttributeItem& in) {
  std::string name(in.type == ty::text ? in.text_view() : std::string_view());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A name may match anywhere in the value and the first in list order wins, so "courier, arial"
  // gives the arial entry.
  for (size_t i = 0; i < std::size(kFamilies); ++i)
    if (name.find(kFamilies[i]) != std::string::npos) return std::string(kTable[kFirstFamily + i]);
  return {};
}

// An entry of the table `offset` places after the value, for values from 0 to `last`.
std::string keyword(const AttributeItem& in, int32_t offset, int32_t last) {
  // The range check keeps the index inside the caller's group of the table: weight 4 with offset
  // 11 reads entry 15, \bfseries, while weight 3 reads entry 14, which is empty.
  const int32_t v = gen_slot_int(in);
  return v >= 0 && v <= last ? std::string(kTable[offset + v]) : std::string();
}

// Only a SizeRecord carries a unit; a double or an integer counts as bare and can therefore only
// become one of the size words.
std::string length(int32_t slot, const AttributeItem& in) {
  double amount = 0;
  int32_t u = unit::bare;
  if (in.type == ty::v64 || in.type == ty::pointer) {
    const auto* r = static_cast<const SizeRecord*>(in.v.ptr);
    if (!r) return {};
    amount = r->value, u = r->unit;
  } else if (in.type == ty::dbl) {
    amount = in.v.d;
  } else {
    amount = gen_slot_int(in);
  }
  if (!std::isfinite(amount)) return {};  // a missing amount
  if (u == unit::percent || u == unit::bare) {
    // A percentage makes one step per 16 and a bare size counts from 1: 50 percent gives 3.125,
    // step 3, \normalsize, and bare 3 gives step 2, \small. The range is tested on the double, so
    // a huge amount never reaches the integer cast.
    const double step = std::trunc(u == unit::percent ? amount * 0.0625 : amount - 1);
    return step >= 0 && step <= kLargestStep ? std::string(kTable[kSizeWords + static_cast<int32_t>(step)]) : "";
  }
  // These two units have no text in the table, so they must become inches before the lookup below:
  // 75 spx gives 0.5in and 75 px gives 0.25in.
  if (u == unit::spx || u == unit::px) {
    amount /= u == unit::spx ? 150 : 300;
    u = unit::in;
  }
  const std::string_view unit_text = u >= 1 && u <= 10 ? kTable[u] : std::string_view();
  if (unit_text.empty()) return {};
  if (slot != kFontSizeSlot) return format(amount, unit_text);
  // The second argument is the line spacing, 1.2 times the size: 10pt gives
  // \fontsize{10pt}{12pt}\selectfont.
  return "\\fontsize{" + format(amount, unit_text) + "}{" + format(amount * 1.2, unit_text) + "}\\selectfont";
}

double component(uint8_t v) { return std::trunc(100.0 * v / 255) / 100; }

std::string colour(const AttributeItem& in) {
  if (in.type == ty::text) return std::string(in.text_view());
  uint8_t rgb[3] = {0, 0, 0};
  if (in.type == ty::v64 || in.type == ty::pointer) {
    const auto* c = static_cast<const StyleColour*>(in.v.ptr);
    if (!c) return {};
    // This kind has no components to use, so the text found for its name is returned as it is; a
    // failed or empty lookup gives no text.
    if (c->kind == kColourUnknown) {
      const char* t = nullptr;
      int32_t n = 0;
      if (!c->name || failed(yolv::yolgstr(nullptr, c->name, &t, &n)) || !t || n <= 0) return {};
      return std::string(t, static_cast<size_t>(n));
    }
    rgb[0] = c->red, rgb[1] = c->green, rgb[2] = c->blue;
  } else {
    // A plain integer holds red, green and blue from the high byte down: 0xFF8000 gives "1,0.5,0".
    const auto packed = static_cast<uint32_t>(gen_slot_int(in));
    rgb[0] = static_cast<uint8_t>(packed >> 16), rgb[1] = static_cast<uint8_t>(packed >> 8),
    rgb[2] = static_cast<uint8_t>(packed);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g,%g,%g", component(rgb[0]), component(rgb[1]), component(rgb[2]));
  return buf;
}

bool length_slot(int32_t s) { return (s >= 34 && s <= 47) || (s >= 76 && s <= 79); }
bool colour_slot(int32_t s) { return (s >= 53 && s <= 59) || s == 68 || (s >= 72 && s <= 75); }
}  // namespace

std::string_view latex_table_text(int32_t number) {
  return number >= 0 && number < size32(kTable.size()) ? kTable[number] : std::string_view();
}

std::optional<std::string> latex_slot_text(int32_t slot, const AttributeItem& in) {
  const bool set = gen_slot_set(in);
  // These slots are tested before the unset check because unset has a word of its own here,
  // "auto"; 0 gives "no" and 1 gives "yes".
  if (slot >= 94 && slot <= 96) return set ? keyword(in, 29, 1) : std::string(kTable[28]);
  const bool ours = slot == envslot::font_family || length_slot(slot) || colour_slot(slot) ||
                    slot == envslot::font_weight || slot == envslot::font_style || slot == envslot::font_stretch;
  if (!ours) return std::nullopt;
  if (!set) return std::string();
  if (slot == envslot::font_family) return family(in);
  if (length_slot(slot)) return length(slot, in);
  if (colour_slot(slot)) return colour(in);
  if (slot == envslot::font_weight) return keyword(in, 11, 7);
  if (slot == envslot::font_style) return keyword(in, 19, 2);
  // Entries 22 to 27 are unassigned, so a font stretch gives the empty text whatever its value.
  return keyword(in, 22, 5);
}
