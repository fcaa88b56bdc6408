// Resolving an environment's style slots into texts for text destinations:
// lengths become a number and a unit in one of two modes (the second for
// style sheets), font sizes map onto the seven HTML sizes in the first mode,
// colours become their texts, weights, styles and widths their keywords.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/generic/include/text/text_ids.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"

namespace {
// The order matters, as callers index it by number: 0 to 10 follow the unit numbers, 11 to 18 are
// weights, 19 to 21 styles for the first mode, 22 to 24 styles for the second, 25 to 30 widths,
// and 31 to 33 the three-state words.
constexpr std::string_view kKeywords[] = {
    "",           "pt",     "in",     "cm",          "px",     "%",          "mm",        "",       "ex",
    "em",         "pc",     "normal", "extra-light", "light",  "demi-light", "demi-bold", "bold",   "extra-bold",
    "black",      "roman",  "italic", "slant",       "normal", "italic",     "oblique",   "normal", "extra-compressed",
    "compressed", "narrow", "wide",   "expanded",    "auto",   "no",         "yes",
};
static_assert(std::size(kKeywords) == 34);

// Tells how a slot is turned into its resolved value; the switch in Resolver::slot handles each
// kind.
enum class Kind : uint8_t {
  none,
  copy,
  number,
  length,
  colour,
  weight,
  style,
  width,
  three_state,
  letter_l,
  letter,
  protection,
  copy_int
};

namespace unit {
// Each value is also the unit's index in kKeywords, so pt = 1 finds "pt". Number 7 has an empty
// text there and no constant here.
constexpr int32_t none = 0, pt = 1, in = 2, cm = 3, px = 4, percent = 5, mm = 6, ex = 8, em = 9, pc = 10;
}

// Also sizes the kind table, so a higher slot needs this raised along with a kind set for it.
constexpr int32_t kLastResolved = 106;
constexpr int32_t kFontSizeSlot = 42;
constexpr int32_t kTableRules = 580;
constexpr int32_t kNotText = 586;

// Built at compile time. Slots that no call sets stay Kind::none, for example 29, 32, 49, 63 to 65
// and 104, and are left untouched when resolving.
struct KindTable {
  Kind kinds[kLastResolved + 1]{};
  constexpr KindTable() {
    // Both ends of the range are included.
    auto set = [this](int32_t from, int32_t to, Kind k) {
      for (int32_t s = from; s <= to; ++s) kinds[s] = k;
    };
    set(1, 28, Kind::copy);
    set(30, 31, Kind::copy);
    set(33, 33, Kind::copy);
    set(80, 84, Kind::copy);
    set(48, 48, Kind::number);
    set(34, 47, Kind::length);
    set(50, 52, Kind::length);
    set(62, 62, Kind::length);
    set(69, 71, Kind::length);
    set(76, 79, Kind::length);
    set(53, 61, Kind::colour);
    set(66, 68, Kind::colour);
    set(72, 75, Kind::colour);
    set(90, 90, Kind::weight);
    set(91, 91, Kind::style);
    set(92, 92, Kind::width);
    set(94, 96, Kind::three_state);
    set(89, 89, Kind::letter_l);
    set(85, 85, Kind::letter);
    set(87, 87, Kind::letter);
    set(97, 97, Kind::protection);
    set(93, 93, Kind::copy_int);
    set(98, 103, Kind::copy_int);
    set(105, 106, Kind::copy_int);
  }
};
constexpr KindTable kKinds;

// Turns one slot at a time from q.specified into q.resolved. The status stays set after a failure,
// and genio_resolve stops on it.
struct Resolver {
  const ResolveRequest& q;
  Status status = 0;

  void text(AttributeItem& out, std::string_view t) {
    // A text is kept through the request's pool, since many callers pass a temporary string or a
    // local buffer. An empty one needs no keeping.
    const char* kept = t.empty() ? "" : genio_keep_text(q.pool, q.texts, t);
    if (!kept) {
      status = st::out_of_memory;
      kept = "";
    }
    out.type = ty::text;
    out.v.i64 = 0;
    // The counted length has 16 bits, so longer texts are cut to 65534 in the count.
    out.v.counted.len = static_cast<uint16_t>(t.size() > 0xFFFE ? 0xFFFE : t.size());
    out.p.text = kept;
  }
  static void number_int(AttributeItem& out, int32_t v) {
    out.type = ty::i32;
    out.v.i64 = 0;
    out.v.i32 = v;
    out.p.ptr = nullptr;
  }
  static void byte(AttributeItem& out, int8_t b) {
    out.type = ty::byte;
    out.v.i64 = 0;
    out.v.b = b;
    out.p.ptr = nullptr;
  }

  static std::string format(double v, std::string_view unit_name) {
    char buf[64];
    // %g writes up to six significant digits and drops trailing zeros, so 12.50 with "pt" becomes
    // "12.5pt".
    std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf) + std::string(unit_name);
  }

  // The written number of a length, when it has one.
  std::string_view written_number(const SizeRecord* r) const {
    // Any missing part gives an empty view, and length_text then formats the numeric value.
    if (!r || !r->number || !q.string_manager) return {};
    const char* t = nullptr;
    int32_t length = 0;
    if (failed(yolv::yolsraw(q.string_manager, static_cast<StringHandle>(r->number), &t, &length)) || !t) return {};
    return {t, static_cast<size_t>(length)};
  }

  std::string length_text(int32_t slot, double v, int32_t u, std::string_view written) const {
    // A unit number outside 0 to 10 is treated as having no name.
    const std::string_view name = u >= 0 && u <= 10 ? kKeywords[u] : std::string_view{};
    const bool second = q.second_mode;
    const bool missing = std::isnan(v);
    if (!written.empty()) {
      if (!name.empty()) {
        // The written number is kept as it stands for units that need no conversion in this mode:
        // "12.0" in points stays "12.0pt" in the second mode, but goes through the scaling below
        // in the first.
        const bool keep = second ? (u == unit::pt || u == unit::cm || u == unit::px || u == unit::percent ||
                                    u == unit::ex || u == unit::em || u == unit::pc)
                                 : (u == unit::px || u == unit::percent);
        // Without a unit name the written number is kept too, except for a nonzero value in the
        // second mode, which still needs a unit: 5 goes on to become "5px", while a written "0"
        // stays "0".
        if (keep) return std::string(written) + std::string(name);
      } else if (!(second && !missing && v != 0)) {
        return std::string(written);
      }
    }
    // These four slots, and missing values, are never rescaled: the number is written with its own
    // unit in both modes.
    if (slot == 35 || slot == 36 || slot == 51 || slot == 52 || missing) return format(v, name);
    const bool font = slot == kFontSizeSlot;
    if (!second) {
      switch (u) {
        case unit::em:
          return format(v * 2, "");
        case unit::cm:
        case unit::mm:
        case unit::in: {
          const double inches = u == unit::cm ? v / 2.54 : u == unit::mm ? v / 25.4 : v;
          // Lengths become hundredths of an inch, so 2.54 cm gives 100. Font sizes go through
          // points first: one inch is 72 points, which works out as 24 and is capped at 7.
          return format(font ? std::fmin(std::trunc((inches * 72 - 3) / 3 + 1), 7) : std::trunc(inches * 100), "");
        }
        case unit::pt:
          // For fonts, 12 points give (12 - 3) / 3 + 1 = 4, and 24 points give 8, capped at 7.
          // Other lengths are scaled and cut to a whole number: 10 points give 13.9, written as
          // 13.
          return format(font ? std::fmin(std::trunc((v - 3) / 3 + 1), 7) : std::trunc(v * 1.39), "");
        case unit::ex:
          return format(v, "");
        default:
          return format(v, name);
      }
    }
    // Turns a bare font size back into points, the reverse of the first mode: size 4 gives (4 - 1)
    // * 3 + 3 = 12, written "12pt". Other bare numbers are taken as pixels.
    if (u == unit::none) return font ? format(v > 0 ? (v - 1) * 3 + 3 : v, "pt") : format(v, "px");
    // Font sizes in millimetres, inches and picas are rewritten: 25 mm becomes "2.5cm", 0.5 in
    // becomes "36pt" and 1 pc becomes "12pt".
    if (font && u == unit::mm) return format(v / 10, "cm");
    if (font && u == unit::in) return format(v * 72, "pt");
    if (font && u == unit::pc) return format(v * 12, "pt");
    return format(v, name);
  }

  void length(int32_t slot, const AttributeItem& in, AttributeItem& out) {
    if (!gen_slot_set(in)) return text(out, "");
    double v = 0;
    int32_t u = unit::none;
    std::string_view written;
    // Only a size record carries a unit and perhaps a written number. Plain doubles and integers
    // arrive without a unit, and a null record gives an empty text like an unset slot.
    if (in.type == ty::v64 || in.type == ty::pointer) {
      const auto* r = static_cast<const SizeRecord*>(in.v.ptr);
      if (!r) return text(out, "");
      v = r->value, u = r->unit, written = written_number(r);
    } else if (in.type == ty::dbl) {
      v = in.v.d;
    } else {
      v = gen_slot_int(in);
    }
    text(out, length_text(slot, v, u, written));
  }

  void colour(const AttributeItem& in, AttributeItem& out) {
    if (!gen_slot_set(in)) return text(out, "");
    if (in.type == ty::text) return text(out, in.text_view());
    char buf[16];
    // A colour record (a style's export hands colours over by address): its
    // red, green and blue bytes, or its name when the colour is held as one.
    if ((in.type == ty::v64 || in.type == ty::pointer) && in.v.ptr) {
      const auto* c = static_cast<const StyleColour*>(in.v.ptr);
      if (c->kind == kColourUnknown) return text(out, colour_name(c->name));
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c->red, c->green, c->blue);
      return text(out, buf);
    }
    // Only the low 24 bits count, so 255 becomes "#0000FF".
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(gen_slot_int(in)) & 0xFFFFFFu);
    text(out, buf);
  }

  // The text of a colour's name from the string manager; empty without one.
  static std::string colour_name(StringHandle name) {
    const char* t = nullptr;
    int32_t n = 0;
    if (!name || failed(yolv::yolgstr(nullptr, name, &t, &n)) || !t || n <= 0) return {};
    return std::string(t, static_cast<size_t>(n));
  }

  void keyword(const AttributeItem& in, AttributeItem& out, int32_t first, int32_t count) {
    // The value is an offset into a run of kKeywords starting at first: a weight of 5 reads index
    // 11 + 5 = 16, "bold". Values outside the run, like unset slots, give an empty text.
    const int32_t v = gen_slot_int(in);
    text(out, gen_slot_set(in) && v >= 0 && v < count ? kKeywords[first + v] : std::string_view{});
  }

  void copy(int32_t slot, const AttributeItem& in, AttributeItem& out) {
    if (!gen_slot_set(in)) return text(out, "");
    if (in.type == ty::v64) {
      // A v64 value cannot be shown as text, so it is logged with the slot's id and the result is
      // empty; resolving goes on.
      xpmlog(kTableRules, kNotText, {std::to_string(gen_slot_id(slot))});
      return text(out, "");
    }
    // The assignment overwrites the whole item, so the id chosen in slot() is saved and put back.
    const int16_t id = out.id;
    out = in;
    out.id = id;
  }

  void slot(int32_t s) {
    const AttributeItem& in = q.specified[s];
    AttributeItem& out = q.resolved[s];
    if (kKinds.kinds[s] == Kind::none) return;
    // An id already in the resolved item wins, then the specified item's id, then the slot's
    // standard one.
    if (!out.id) out.id = in.id ? in.id : gen_slot_id(s);
    out.status = in.status;
    switch (kKinds.kinds[s]) {
      case Kind::none:
        return;  // not reached
      case Kind::copy:
        return copy(s, in, out);
      case Kind::number:
        out.type = ty::dbl;
        out.p.ptr = nullptr;
        // An unset number counts as 1.0, not as an empty text.
        out.v.d = gen_slot_set(in) ? (in.type == ty::dbl ? in.v.d : gen_slot_int(in)) : 1.0;
        return;
      case Kind::length:
        return length(s, in, out);
      case Kind::colour:
        return colour(in, out);
      case Kind::weight:
        return keyword(in, out, 11, 8);
      case Kind::style:
        // The two modes word the same value differently: 2 is "slant" in the first and "oblique"
        // in the second.
        return keyword(in, out, q.second_mode ? 22 : 19, 3);
      case Kind::width:
        return keyword(in, out, 25, 6);
      case Kind::three_state:
        if (!gen_slot_set(in)) return text(out, kKeywords[31]);
        return text(out, gen_slot_int(in) ? kKeywords[33] : kKeywords[32]);
      case Kind::letter_l:
        return byte(out, gen_slot_set(in) ? static_cast<int8_t>(gen_slot_letter(in)) : 'l');
      case Kind::letter:
        return byte(out, gen_slot_set(in) ? static_cast<int8_t>(gen_slot_letter(in)) : 0);
      case Kind::protection:
        // The shift by 2 keeps a set value of 0, which becomes 2, apart from an unset slot, which
        // is 0.
        return number_int(out, gen_slot_set(in) ? gen_slot_int(in) + 2 : 0);
      case Kind::copy_int:
        // Handled before copy(), which would put an empty text where an integer is expected.
        if (!gen_slot_set(in)) return number_int(out, 0);
        return copy(s, in, out);
    }
  }
};
}  // namespace

std::string_view genio_keyword(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(std::size(kKeywords)) ? kKeywords[index] : std::string_view{};
}

Status genio_resolve(const ResolveRequest& q) {
  // Slot 0 has no kind and is passed through unchanged.
  q.resolved[0] = q.specified[0];
  Resolver r{q};
  // Stops after the first slot that fails, so the slots after it are left as the caller had them.
  for (int32_t s = 1; s <= kLastResolved && !failed(r.status); ++s) r.slot(s);
  return r.status;
}
