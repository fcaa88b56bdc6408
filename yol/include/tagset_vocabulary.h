// The vocabularies every sender of tagset events and the event engine share:
// the event names (`yolevtlist`, index = event number), the event-variable
// names (`mupattrlist`, index = variable number), and the map from the item
// ids of an `event_out` call to the variables they set, with the form each
// is held in. The compiler reads the same tables to turn the names a tagset
// writes into numbers; stored tagsets keep those numbers, so both orders are
// fixed for good.
#pragma once
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

// ---- Event numbers: tev::table is 79 ----
namespace tev {
enum : int32_t {
#define YOL_TAGSET_EVENT(ident, name) ident,
#include "yol/include/tagset_events.def"
#undef YOL_TAGSET_EVENT
  count
};
}  // namespace tev

// ---- Variable numbers: tv::label is 4 ----
namespace tv {
enum : int32_t {
#define YOL_TAGSET_VARIABLE(ident, name, keyword, other) ident,
#include "yol/include/tagset_variables.def"
#undef YOL_TAGSET_VARIABLE
  count
};
}  // namespace tv

inline constexpr int32_t kTagsetEventCount = 223;
inline constexpr int32_t kTagsetVariableCount = 167;
static_assert(tev::count == kTagsetEventCount && tv::count == kTagsetVariableCount);

// The name tables, index = number.
inline constexpr std::array<std::string_view, kTagsetEventCount> yolevtlist = {
#define YOL_TAGSET_EVENT(ident, name) std::string_view(name),
#include "yol/include/tagset_events.def"
#undef YOL_TAGSET_EVENT
};
inline constexpr std::array<std::string_view, kTagsetVariableCount> mupattrlist = {
#define YOL_TAGSET_VARIABLE(ident, name, keyword, other) std::string_view(name),
#include "yol/include/tagset_variables.def"
#undef YOL_TAGSET_VARIABLE
};

// The keywords event statements name the variables by, index = number; a
// variable's second keyword, empty for all but one.
struct VariableKeywords {
  std::string_view keyword;
  std::string_view other;
};
inline constexpr std::array<VariableKeywords, kTagsetVariableCount> kTagsetVariableKeywords = {{
#define YOL_TAGSET_VARIABLE(ident, name, keyword, other) {keyword, other},
#include "yol/include/tagset_variables.def"
#undef YOL_TAGSET_VARIABLE
}};

// The number of an event name as tagsets spell it (exact case), if any.
constexpr std::optional<int32_t> tagset_event_number(std::string_view name) {
  for (int32_t i = 0; i < kTagsetEventCount; ++i)
    if (yolevtlist[static_cast<size_t>(i)] == name) return i;
  return std::nullopt;
}
namespace tagset_detail {
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (lower(a[k]) != lower(b[k])) return false;
  return true;
}
}  // namespace tagset_detail

// The number of a variable name written in any case, if any.
constexpr std::optional<int32_t> tagset_variable_number(std::string_view name) {
  for (int32_t i = 0; i < kTagsetVariableCount; ++i)
    if (tagset_detail::same_word(mupattrlist[static_cast<size_t>(i)], name)) return i;
  return std::nullopt;
}
// The number of the variable an event statement's keyword (any case) names, if any.
constexpr std::optional<int32_t> tagset_variable_by_keyword(std::string_view word) {
  if (word.empty()) return std::nullopt;
  for (int32_t i = 0; i < kTagsetVariableCount; ++i) {
    const VariableKeywords& k = kTagsetVariableKeywords[static_cast<size_t>(i)];
    if (tagset_detail::same_word(k.keyword, word) || tagset_detail::same_word(k.other, word)) return i;
  }
  return std::nullopt;
}

// ---- Items of an event_out call -> variables ----
// How an item's value becomes a variable's value.
enum class VariableForm : uint8_t {
  text,              // the item's counted text, unchanged
  cleaned,           // the text, then cleaned by the document before the statements run
  decimal,           // an int32 as decimal digits (a counted text is taken as text)
  decimal_absent,    // the same, with -1 leaving the variable unset
  number,            // a double in its shortest plain form; a missing value as its letter
  type_name,         // a type code as "char", "int", "double", "bool" or "string"
  integer,           // an int32 held as an integer slot (a flag item: its flag)
  integer_nonzero,   // the same, only when nonzero
  integer_positive,  // the same, only when positive
  character,         // the text's first byte, held as one character
  one_when_nonzero,  // "1" when the int32 is nonzero, else unset
  section,           // a text as it is, or 0/1/2 as "head"/"body"/"foot"
  replaced,          // overridden by the document's own value before the statements run
};

struct ItemVariable {
  int16_t item;
  int16_t variable;
  VariableForm form;
};

// Every item id that sets a variable, sorted by item id.
inline constexpr ItemVariable kItemVariables[] = {
    {103, tv::type, VariableForm::type_name},
    {138, tv::name, VariableForm::cleaned},
    {153, tv::text, VariableForm::cleaned},
    {209, tv::position, VariableForm::text},
    {220, tv::top, VariableForm::character},
    {231, tv::level, VariableForm::text},
    {234, tv::left, VariableForm::character},
    {235, tv::right, VariableForm::character},
    {268, tv::dname, VariableForm::text},
    {278, tv::colwidth, VariableForm::decimal_absent},
    {282, tv::fuzz, VariableForm::number},
    {287, tv::value, VariableForm::cleaned},
    {292, tv::title, VariableForm::cleaned},
    {293, tv::hidden, VariableForm::integer},
    {296, tv::label, VariableForm::cleaned},
    {310, tv::clabel, VariableForm::cleaned},
    {391, tv::colcount, VariableForm::decimal},
    {555, tv::anchor, VariableForm::text},
    {577, tv::text, VariableForm::cleaned},
    {637, tv::max, VariableForm::decimal},
    {784, tv::path, VariableForm::text},
    {785, tv::depth, VariableForm::decimal},
    {811, tv::nobase, VariableForm::one_when_nonzero},
    {840, tv::colstart, VariableForm::decimal},
    {841, tv::colend, VariableForm::decimal},
    {842, tv::colspan, VariableForm::decimal},
    {843, tv::rowspan, VariableForm::decimal},
    {858, tv::section, VariableForm::section},
    {1023, tv::basename, VariableForm::replaced},
    {1030, tv::codebase, VariableForm::text},
    {1446, tv::caption, VariableForm::cleaned},
    {1583, tv::shape, VariableForm::text},
    {1586, tv::classid, VariableForm::text},
    {1589, tv::bottom, VariableForm::character},
    {1605, tv::no_wrap, VariableForm::integer},
    {1628, tv::position, VariableForm::character},
    {1645, tv::archive, VariableForm::text},
    {1646, tv::code, VariableForm::text},
    {1989, tv::scale, VariableForm::decimal_absent},
    {1996, tv::datatype, VariableForm::text},
    {2196, tv::vmerge, VariableForm::character},
    {2209, tv::fill, VariableForm::text},
    {2211, tv::missing, VariableForm::text},
    {2418, tv::before, VariableForm::integer},
    {2419, tv::after, VariableForm::integer},
    {2507, tv::keepn, VariableForm::integer},
    {2537, tv::row, VariableForm::text},
    {2538, tv::toclevel, VariableForm::decimal},
    {2539, tv::rawvalue, VariableForm::text},
    {2542, tv::colcount, VariableForm::decimal},
    {2658, tv::summary, VariableForm::cleaned},
    {2713, tv::precision, VariableForm::decimal_absent},
    {2754, tv::col_id, VariableForm::decimal_absent},
    {2755, tv::ref_id, VariableForm::decimal},
    {2967, tv::data_row, VariableForm::decimal},
    {2968, tv::tag_name, VariableForm::text},
    {2969, tv::attr_name, VariableForm::text},
    {2970, tv::attr_value, VariableForm::cleaned},
    {2982, tv::alt_desc, VariableForm::cleaned},
    {2983, tv::long_desc, VariableForm::cleaned},
    {2984, tv::abbrev, VariableForm::cleaned},
    {2985, tv::acronym, VariableForm::cleaned},
    {3034, tv::is_stacked, VariableForm::integer},
    {3065, tv::is_note, VariableForm::integer},
    {3067, tv::is_title, VariableForm::integer},
    {3095, tv::prefix, VariableForm::cleaned},
    {3208, tv::min, VariableForm::decimal},
    {3250, tv::parentmember, VariableForm::text},
    {3251, tv::coordinate, VariableForm::decimal},
    {3260, tv::first_stacked_value, VariableForm::decimal},
    {3262, tv::last_stacked_value, VariableForm::decimal},
    {3328, tv::dimension, VariableForm::text},
    {3329, tv::valuescount, VariableForm::decimal},
    {3330, tv::columnaxis, VariableForm::text},
    {3331, tv::rowaxis, VariableForm::text},
    {3339, tv::sliceaxis, VariableForm::text},
    {3354, tv::nocenter, VariableForm::text},
    {3357, tv::unformattedvalue, VariableForm::text},
    {3359, tv::quvformat, VariableForm::text},
    {3360, tv::unformattedtype, VariableForm::type_name},
    {3361, tv::unformattedwidth, VariableForm::decimal},
    {3362, tv::genformat, VariableForm::decimal},
    {3469, tv::dataencoding, VariableForm::text},
    {3470, tv::closure, VariableForm::text},
    {3472, tv::fmtlang, VariableForm::text},
    {3473, tv::defwidth, VariableForm::decimal},
    {3475, tv::end, VariableForm::cleaned},
    {3476, tv::multilabel, VariableForm::integer},
    {3477, tv::multiplier, VariableForm::number},
    {3478, tv::noedit, VariableForm::integer},
    {3479, tv::notsorted, VariableForm::integer},
    {3480, tv::round, VariableForm::integer},
    {3481, tv::start, VariableForm::cleaned},
    {3489, tv::suppress_charset, VariableForm::integer},
    {3772, tv::colwidth, VariableForm::decimal_absent},
    {3889, tv::list_index, VariableForm::integer_nonzero},
    {3890, tv::colwidth, VariableForm::integer},
    {3891, tv::red, VariableForm::integer},
    {3892, tv::green, VariableForm::integer},
    {3893, tv::blue, VariableForm::integer},
    {3894, tv::page_columns, VariableForm::integer_positive},
    {3895, tv::id, VariableForm::integer},
    {4177, tv::suffix, VariableForm::cleaned},
};

constexpr bool item_variables_sorted() {
  for (size_t i = 1; i < std::size(kItemVariables); ++i)
    if (kItemVariables[i - 1].item >= kItemVariables[i].item) return false;
  return true;
}
static_assert(item_variables_sorted());

// The items that steer the call instead of setting a variable (174 carries
// the continuation of the items); 772 is passed over; every other item goes
// to the event's extra items.
inline constexpr int16_t kEventControlItems[] = {174, 380, 396, 458, 551, 764, 789, 818, 917,
                                                 2442, 2479, 2485, 2541, 2712, 2724, 2761, 3027, 3885};
inline constexpr int16_t kEventPassedOverItem = 772;

// The variable an item id sets, or null.
constexpr const ItemVariable* item_variable(int32_t item) {
  size_t low = 0, high = std::size(kItemVariables);
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (kItemVariables[mid].item == item) return &kItemVariables[mid];
    if (kItemVariables[mid].item < item) low = mid + 1;
    else high = mid;
  }
  return nullptr;
}
constexpr bool is_event_control_item(int32_t item) {
  for (int16_t c : kEventControlItems)
    if (c == item) return true;
  return false;
}

// Variables that no item sets and the document never fills.
inline constexpr int16_t kAlwaysEmptyVariables[] = {tv::url, tv::target, tv::trantab, tv::sectiondata};
