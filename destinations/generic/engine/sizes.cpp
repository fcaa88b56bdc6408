// resolve_size, get_measure and get_rules (sizes.h).
#include "destinations/generic/include/engine/sizes.h"

#include <cmath>

#include "destinations/generic/include/engine/line_engine.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"

namespace {
// Converts lengths with units into device units and decides which rules are drawn around a cell.
// get_measure parses a text, passes the value to resolve_size and rounds the outcome; resolve_size
// draws on the resolution, the current minipage or the document's font, depending on the unit.
// Both accept null page globals and then work with fixed defaults. get_rules stands apart: it is
// pure bit logic on its three arguments.
constexpr double kMax = 2147483647.0;
// Used when there are no page globals: one inch comes to 100 units, and 50 percent with reference
// 0 to 250.
constexpr int32_t kNoGlobalsResolution = 100;
constexpr int32_t kNoGlobalsReference = 500;
constexpr int32_t kNoGlobalsHeight = 700;
constexpr double kNoGlobalsEx = 6;
constexpr double kNoGlobalsEm = 12;

// The font of the document's current environment, or null.
FontData* document_font(PageGlobals* g) {
  // Takes two queries: the document names its environment object, and that object gives its
  // resolved record. Failure of either yields null, and resolve_size then returns the number
  // unscaled.
  if (!g->document) return nullptr;
  AttributeItem environment = item_obj_out(attr::environment);
  if (failed(send(g->document, sel::get_attrs, environment)) || environment.type != ty::object ||
      !environment.v.obj)
    return nullptr;
  AttributeItem record = item_of(attr::resolved, 0);
  if (failed(send(environment.v.obj, sel::get_attrs, record)) || !record.p.items) return nullptr;
  return record_font(record.p.items);
}

// A positive reference is used as given. Zero means the current minipage's width, or its height
// when the width is negative; a negative reference means the height.
int32_t reference_of(PageGlobals* g, int32_t reference) {
  if (!g) return reference < 0 ? kNoGlobalsHeight : reference == 0 ? kNoGlobalsReference : reference;
  const MinipageRecord* m = current_minipage(g);
  if (reference == 0) return m->width >= 0 ? m->width : m->height;
  return reference < 0 ? m->height : reference;
}
}  // namespace

double resolve_size(PageGlobals* g, const LengthValue& length, int32_t reference) {
  const double v = length.value;
  if (std::isnan(v)) return kMax;
  if (v == kMax) return kMax;
  if (v == -kMax) return -kMax;
  const double r = g ? g->res_mean : kNoGlobalsResolution;
  // Applies to units without a case below: at resolution 300 a plain 10 becomes 20.
  double per = r / 150;
  switch (length.unit) {
    case lunit::pt: per = r / 72.27; break;
    case lunit::in: per = r; break;
    case lunit::cm: per = r / 2.54; break;
    case lunit::px: per = 1; break;
    case lunit::percent: per = reference_of(g, reference) / 100.0; break;
    case lunit::mm: per = r / 25.4; break;
    case lunit::pc: per = r * 12 / 72.27; break;
    // A weight comes back negated, 3 as -3, so the sign tells a share from a positive length.
    case lunit::wt: per = -1; break;
    case lunit::ex:
    case lunit::em: {
      if (!g) {
        per = length.unit == lunit::ex ? kNoGlobalsEx : kNoGlobalsEm;
        break;
      }
      const FontData* f = document_font(g);
      if (!f) return v;  // the font cannot be found: the value stays as it is
      per = length.unit == lunit::ex ? f->x_height : f->em_width;
      break;
    }
    default: break;
  }
  double result = v * per;
  // Zero leaves here, so the minimum below cannot turn it into 1.
  if (result == 0) return 0;
  // A small positive length must not vanish: 0.1 pt at resolution 300 is about 0.4 and becomes 1.
  if (v > 0 && per > 0 && result < 1.0) result = 1.0;  // a weight stays a share
  if (std::isnan(result) || result > kMax) return kMax;
  if (result < -kMax) return -kMax;
  return result;
}

int32_t get_measure(PageGlobals* g, const char* text, int32_t length, int32_t reference, int32_t* flags) {
  LengthValue value{0, lunit::none, nullptr};
  get_size(text, length, &value, nullptr);
  const double x = resolve_size(g, value, reference);
  // A percentage is flagged for the caller and skips the rounding below. The flag is only ever
  // added, so the caller has to clear it beforehand.
  if (value.unit == lunit::percent) {
    if (flags) *flags |= kPercentFlag;
    return to_units(x);
  }
  // Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
  return to_units(std::floor(x + 0.5));
}

// Handles the sides in two pairs. In each pair m picks the side decided from both a and s; the
// opposite side is considered only if a has it. A decided side yields its draw bit or its no_ bit,
// and a side whose high bit is set in a (0x1000000 to 0x8000000) yields neither.
int32_t get_rules(int32_t a, int32_t s, int32_t m) {
  int32_t sides = 0;
  if (m & rule::right) {
    if (!(a & 0x8000000)) {
      // Unforced, the side needs both a and s. Forced, it is also drawn when a lacks it, and is
      // refused only when a has it and s does not.
      const bool forced = (s & 0x4000) || ((s & 0x8000) && (a & 0x800));
      const bool none = (!forced && (!(s & rule::right) || !(a & rule::right))) ||
                        (forced && (a & rule::right) && !(s & rule::right));
      sides |= none ? rule::no_right : rule::right;
    }
    if ((a & rule::left) && !(a & 0x4000000)) sides |= (s & rule::left) ? rule::left : rule::no_left;
  } else {
    if (!(a & 0x4000000)) {
      const bool forced = (s & 0x4000) || ((s & 0x8000) && (a & 0x400));
      const bool draw = (!forced && (s & rule::left) && (a & rule::left)) ||
                        (forced && (!(a & rule::left) || (s & rule::left)));
      sides |= draw ? rule::left : rule::no_left;
    }
    if ((a & rule::right) && !(a & 0x8000000)) sides |= (s & rule::right) ? rule::right : rule::no_right;
  }
  if (m & rule::second) {
    // The same decision as for left and right, except that 0x2000 in s alone does the forcing.
    if (!(a & 0x2000000)) {
      const bool draw = ((s & 0x2000) && (!(a & rule::second) || (s & rule::second))) ||
                        (!(s & 0x2000) && (s & rule::second) && (a & rule::second));
      sides |= draw ? rule::second : rule::no_second;
    }
    if ((a & rule::first) && !(a & 0x1000000)) sides |= (s & rule::first) ? rule::first : rule::no_first;
  } else {
    if (!(a & 0x1000000)) {
      const bool draw = ((s & 0x2000) && (!(a & rule::first) || (s & rule::first))) ||
                        (!(s & 0x2000) && (s & rule::first) && (a & rule::first));
      sides |= draw ? rule::first : rule::no_first;
    }
    if ((a & rule::second) && !(a & 0x2000000)) sides |= (s & rule::second) ? rule::second : rule::no_second;
  }
  int32_t result = sides | (a & 0x200000) | (a & 0x100) | (s & 0x20000);
  if (a & 0x10000000) {
    const bool meets = (a & (rule::left | rule::right)) & (result & (rule::left | rule::right));
    // If no left or right side of a survives, 0x1F000000 also sets the four bits that make this
    // function skip a side.
    result |= meets ? 0x10000000 : 0x1F000000;
  }
  return result;
}
