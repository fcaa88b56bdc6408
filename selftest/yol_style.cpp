// style1: every kind of style attribute exported from the sub-style "Test" of
// the style "TestStyle", one log line per attribute asked for.
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/style_names.h"
#include "host/core/tasks.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "yol/include/control_blocks.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"

namespace {
// Selects how show turns a value into text. It is separate from the item type in Asked, since
// values of one type are printed in different ways: an i32 may be a font weight or a plain number.
enum class Shown { text, dimension, colour, name_weight, name_style, name_width, number, address };

// The attributes asked for, in the order of the request: a table of style
// attribute ids, as the style's own listing keeps them.
struct Asked {
  int16_t id;
  Shown shown;
  uint16_t type;
};
// Dimensions, colours and the font table are asked for with this type, and show reads their value
// through the item's pointer.
constexpr uint16_t kRecord = ty::v64;
// The order is part of the contract: export_all builds its request from this table and matches
// answers to rows by position. The shown kind must suit the attribute, because show casts the
// pointer to StyleDimension or StyleColour on its word alone.
constexpr Asked kAsked[] = {
    // Texts.
    {694, Shown::text, ty::text}, {695, Shown::text, ty::text}, {696, Shown::text, ty::text},
    {697, Shown::text, ty::text}, {698, Shown::text, ty::text}, {699, Shown::text, ty::text},
    {700, Shown::text, ty::text}, {703, Shown::text, ty::text}, {704, Shown::text, ty::text},
    {676, Shown::text, ty::text}, {679, Shown::text, ty::text}, {984, Shown::text, ty::text},
    {678, Shown::text, ty::text}, {871, Shown::text, ty::text}, {1827, Shown::text, ty::text},
    {1445, Shown::text, ty::text}, {3581, Shown::text, ty::text}, {3582, Shown::text, ty::text},
    {3583, Shown::text, ty::text}, {3584, Shown::text, ty::text}, {3682, Shown::text, ty::text},
    // Dimensions.
    {667, Shown::dimension, kRecord}, {673, Shown::dimension, kRecord}, {674, Shown::dimension, kRecord},
    {675, Shown::dimension, kRecord}, {1581, Shown::dimension, kRecord}, {683, Shown::dimension, kRecord},
    {684, Shown::dimension, kRecord}, {686, Shown::dimension, kRecord}, {872, Shown::dimension, kRecord},
    {690, Shown::dimension, kRecord}, {1799, Shown::dimension, kRecord}, {1800, Shown::dimension, kRecord},
    {1801, Shown::dimension, kRecord}, {1802, Shown::dimension, kRecord}, {3585, Shown::dimension, kRecord},
    {3586, Shown::dimension, kRecord}, {3587, Shown::dimension, kRecord}, {3588, Shown::dimension, kRecord},
    // Colours.
    {1781, Shown::colour, kRecord}, {1782, Shown::colour, kRecord}, {427, Shown::colour, kRecord},
    {666, Shown::colour, kRecord}, {668, Shown::colour, kRecord}, {669, Shown::colour, kRecord},
    {670, Shown::colour, kRecord}, {3374, Shown::colour, kRecord}, {3577, Shown::colour, kRecord},
    {3578, Shown::colour, kRecord}, {3579, Shown::colour, kRecord}, {3580, Shown::colour, kRecord},
    // Numbers: three font names, then justifications and switches.
    {874, Shown::name_weight, ty::i32}, {875, Shown::name_style, ty::i32}, {873, Shown::name_width, ty::i32},
    {273, Shown::number, ty::byte}, {274, Shown::number, ty::byte}, {702, Shown::number, ty::byte},
    {691, Shown::number, ty::i32}, {681, Shown::number, ty::i32}, {685, Shown::number, ty::i32},
    {687, Shown::number, ty::i32}, {1798, Shown::number, ty::i32}, {689, Shown::number, ty::i32},
    {1779, Shown::number, ty::i32}, {1780, Shown::number, ty::i32}, {2343, Shown::number, ty::byte},
    // The font table.
    {626, Shown::address, kRecord},
};
constexpr int32_t kAskedCount = static_cast<int32_t>(sizeof kAsked / sizeof kAsked[0]);

// Looks up a name by number and gives an empty text outside 0 to count - 1, so a value of
// unexpected size prints as blank. count must equal the length of the array passed: for the units,
// 1 gives PT and 8 gives an empty text.
const char* from(const char* const* names, int32_t count, int64_t value) {
  return value >= 0 && value < count ? names[value] : "";
}
const char* unit_name(int32_t unit) {
  // The position in this table is the unit's number, so the order must not change. Unit 0 has an
  // empty name and prints just like an unknown unit.
  static const char* const kUnits[] = {"", "PT", "IN", "CM", "PX", "PCT", "MM", "SPX"};
  return from(kUnits, 8, unit);
}
const char* weight_name(int64_t v) {
  // Indexed by the value itself: 0 is Medium and 5 is Bold. The order is that of the numbers, not
  // of increasing weight.
  static const char* const k[] = {"Medium", "E-Light", "Light", "D-Light", "D-Bold", "Bold", "E-Bold", "Black"};
  return from(k, 8, v);
}
const char* style_name(int64_t v) {
  static const char* const k[] = {"Roman", "Italic", "Slant"};
  return from(k, 3, v);
}
const char* width_name(int64_t v) {
  static const char* const k[] = {"Normal", "E-Compressed", "Compressed", "Narrow", "Wide", "Expanded"};
  return from(k, 6, v);
}

// The attribute's name as the registry gives it, else its number.
// The attribute's name; a style attribute, which the system knows by number,
// shows its number with the registry's name beside it.
std::string name_of(int16_t id) {
  // A name found here is used alone. Otherwise 694, for example, shows as 694 followed by the
  // registry's name in brackets, or as the bare number if the registry has none.
  if (const char* name = attribute_id_name(id)) return name;
  const char* style = style_attribute_name(id);
  return std::to_string(id) + (style ? std::string(" (") + style + ")" : std::string());
}

int64_t number_of(const AttributeItem& it) {
  // The type in the returned item decides which field is read, not the type asked for in the
  // table. Types other than byte, i16 and i64 are read as i32, and all widen to 64 bits so that
  // the callers need one type.
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i64: return it.v.i64;
    default: return it.v.i32;
  }
}

std::string text_of(Object* strings, const AttributeItem& it) {
  // A text comes back either inside the item or as a handle into the string manager. Both are
  // accepted; other types, a null handle and a failed lookup give an empty text.
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type != ty::handle || !it.v.ptr) return {};
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolgstr(strings, static_cast<StringHandle>(it.v.ptr), &text, &length)) || !text) return {};
  return std::string(text, static_cast<size_t>(length));
}

void show(Object* strings, const Asked& a, const AttributeItem& it) {
  const std::string name = name_of(a.id);
  const int width = static_cast<int>(name.size());
  char head[96];
  // The width equals the name's own length, so it adds no padding. A name too long for the 96
  // bytes of head is cut.
  std::snprintf(head, sizeof head, "OA_%*s:", width, name.c_str());
  // Values start at column 25, as a tab stop would put them.
  std::string line = head;
  // A head of 24 characters or more is left as it is, and its value then starts further to the
  // right.
  if (line.size() < 24) line.resize(24, ' ');
  char value[160];
  // A positive status marks one attribute as missing although the export as a whole succeeded. It
  // is tested before the switch, so the item's value is not read in that case.
  if (it.status > 0) {
    say("%s ... Not Found ...", line.c_str());
    return;
  }
  switch (a.shown) {
    // Text goes straight to say, because the 160 bytes of value would cut a long one.
    case Shown::text: say("%s \"%s\"", line.c_str(), text_of(strings, it).c_str()); return;
    case Shown::dimension: {
      const auto* d = static_cast<const StyleDimension*>(it.v.ptr);
      // A value of 12 with unit 1 prints as 12 PT. A null pointer prints a question mark instead
      // of being followed.
      if (d) std::snprintf(value, sizeof value, "%g %s", d->value, unit_name(d->unit));
      else std::snprintf(value, sizeof value, "?");
      break;
    }
    case Shown::colour: {
      const auto* c = static_cast<const StyleColour*>(it.v.ptr);
      // Two hex digits for each part: red 255, green 128, blue 0 prints as #ff8000.
      if (c) std::snprintf(value, sizeof value, "#%02x%02x%02x", c->red, c->green, c->blue);
      else std::snprintf(value, sizeof value, "?");
      break;
    }
    case Shown::name_weight: std::snprintf(value, sizeof value, "%s", weight_name(number_of(it))); break;
    case Shown::name_style: std::snprintf(value, sizeof value, "%s", style_name(number_of(it))); break;
    case Shown::name_width: std::snprintf(value, sizeof value, "%s", width_name(number_of(it))); break;
    case Shown::number: {
      const int64_t v = number_of(it);
      // Letters and small numbers share this kind and are told apart by size: the letter 'c'
      // prints as c, while 4 and below, negative values included, print as decimal numbers.
      if (v >= 5) std::snprintf(value, sizeof value, "%c", static_cast<char>(v));
      else std::snprintf(value, sizeof value, "%d", static_cast<int>(v));
      break;
    }
    case Shown::address:
      // Shows that a table came back, without reading it; the address itself may differ from run
      // to run.
      std::snprintf(value, sizeof value, "0x%jx", static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(it.v.ptr)));
      break;
  }
  say("%s %s", line.c_str(), value);
}

Status export_all(Object* strings, Object* sub_style) {
  AttributeItem set = item_of(0, ty::pointer);
  Status s = send(strings, sel::string_set, set);
  if (failed(s)) return s;
  // The string set goes first in the request, so the answer to kAsked[i] is at items[i + 1].
  std::vector<AttributeItem> items = {item_ptr(attr::string_set, set.v.ptr)};
  for (const Asked& a : kAsked) items.push_back(item_of(a.id, a.type));
  s = send(sub_style, sel::export_style, std::span<AttributeItem>(items));
  if (!failed(s))
    for (int32_t i = 0; i < kAskedCount; ++i) show(strings, kAsked[i], items[static_cast<size_t>(i) + 1]);
  // Reached after a failed export as well, so the set is removed either way, and after show has
  // read the items that were exported with it. The status returned stays that of the export.
  send(strings, sel::del_string_set, item_ptr(0, set.v.ptr));
  return s;
}
}  // namespace

Status yol_style1(const CaseCall&) {
  YolFrame f;
  Status s = f.open();
  if (s < 0) return s;
  SessionControlBlock* session = yolv::yoltini(host_current_context());
  Object* strings = nullptr;
  s = f.make(nullptr, "yol", "string_manager", &strings);
  if (s < 0) return s;
  constexpr std::string_view kStyle = "TestStyle";
  // A missing session gives a null server and then a null style, so all three cases end in the
  // same message below.
  Object* server = session ? session->server.object : nullptr;
  Object* style =
      server ? yolv::yolgstl(server, strings, nullptr, kStyle.data(), size32(kStyle.size())) : nullptr;
  if (!style) {
    say("Sorry. No style named 'TestStyle'.");
    // A missing style is reported in the log but does not fail the case. Nothing has been exported
    // yet, and there is no style to delete.
    return 0;
  }
  AttributeItem ask[2] = {item_text(0, "Test"), item_obj_out(0)};
  // The answer counts only if the send succeeded and the second item came back typed as an object;
  // otherwise its pointer is not used.
  Object* sub_style = !failed(send(style, sel::export_obj, std::span(ask, 2))) && ask[1].type == ty::object
                          ? ask[1].v.obj
                          : nullptr;
  if (!sub_style) {
    say("Sorry. No sub-style named 'Test'.");
  } else {
    s = export_all(strings, sub_style);
  }
  // The style is deleted after the export, as the sub-style was obtained from it, and also when no
  // sub-style was found. In that case s is still the status of making the string manager.
  host_delete(style);
  return s;
}
