// Converting registry values of destination preferences: texts, yes/no words,
// integers and the few preferences with words or names of their own.
#include "yol/core/preference_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "host/core/encodings.h"
#include "host/core/letter_case.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/core/preference_words.h"
#include "yol/core/preferences.h"
#include "hostcm/translation_tables.h"

namespace {
// Rows by kind: text preferences, and yes/no or integer preferences.
constexpr uint64_t kTextRows = 0x79F813FE;
// Bits 0x4, 0x20 and 0x20000000 are in both masks, so those rows accept either kind: text goes
// through convert_text_row, which convert_preference tries first, and a 4-byte integer goes
// through convert_number.
constexpr uint64_t kNumberRows = 0x2607EC25;

struct WordValue {
  int32_t message;
  int16_t attribute;
  int32_t value;
};
// Tried in this order; a blank-separated word containing one sets its item.
constexpr WordValue kColorWords[] = {
    {672, attr::color, 4},      {674, attr::color, 3},      {673, attr::color, 3},
    {675, attr::color, 2},      {676, attr::color, 2},      {677, attr::background, 1},
    {678, attr::background, 0}, {707, attr::background, 1}, {708, attr::background, 0},
};
constexpr int32_t kBookmarkWords[] = {656, 657, 664, 663, 671, 669, 670};
// Parallel to kBookmarkWords, so both arrays and kBookmarkCount must change together: a text equal
// to the word of message 663 is found at index 3 and gives 1.
constexpr int32_t kBookmarkValues[] = {0, 1, 0, 1, 0, 1, 2};
constexpr int32_t kBookmarkCount = 7;
constexpr int32_t kTableNameSize = 32;

Status add_i32(PreferenceReading& r, int16_t attribute, int32_t value) {
  return add_preference_item(r.pool, r.entry, item_i32(attribute, value));
}

Status add_text(PreferenceReading& r, int16_t attribute, std::string_view text) {
  Status s = 0;
  AttributeItem it = preference_text(r.pool, attribute, text, &s);
  return failed(s) ? s : add_preference_item(r.pool, r.entry, it);
}

Status add_nonempty_text(PreferenceReading& r, int16_t attribute, std::string_view text) {
  return text.empty() ? 0 : add_text(r, attribute, text);
}

// Even positions in kBooleanWords mean 0 and odd ones 1, so index 3 gives 1; -1 says the text is
// none of the four words. The order of that list must keep this alternation.
int32_t boolean_value(std::string_view text) {
  int32_t i = match_preference_word(text, kBooleanWords, 4);
  return i < 0 ? -1 : i % 2;
}

void log_value_and_key(int32_t message, const PreferenceReading& r, std::string_view name, std::string_view value) {
  xpmlog(kPreferenceTable, message, {preference_key_path(r.key), std::string(name), std::string(value)});
}

std::string color_word_list() {
  std::string list = "<" + preference_word_list(kBooleanWords, 4) + "> <";
  for (size_t i = 0; i < std::size(kColorWords); ++i) {
    if (i > 0) list += ", ";
    list += preference_word(kColorWords[i].message);
  }
  return list + ">";
}

// COLOR: a yes/no word sets both items; otherwise each word of the text may
// set one of them, a later word changing what an earlier one set.
Status convert_color(PreferenceReading& r, std::string_view name, std::string_view text) {
  // The two items are opposites here: a yes gives color 1 and background 0, a no gives color 0 and
  // background 1.
  int32_t b = boolean_value(text);
  if (b >= 0) {
    Status s = add_i32(r, attr::color, b);
    return failed(s) ? s : add_i32(r, attr::background, 1 - b);
  }
  int32_t values[2] = {-1, -1};  // COLOR, background
  std::string all = lower_case(text);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(' ', at);
    if (end == std::string::npos) end = all.size();
    std::string_view word(all.data() + at, end - at);
    // The table word need only be contained in the text word, and the first hit in table order
    // wins. A text whose first word holds the word of message 672, and whose second holds that of
    // 678 and of no earlier row, ends as color 4 and background 0.
    for (const auto& w : kColorWords) {
      std::string key = lower_case(preference_word(w.message));
      // An empty key has to be skipped, because find would report it as contained in any word.
      if (key.empty() || word.find(key) == std::string_view::npos) continue;
      values[w.attribute == attr::color ? 0 : 1] = w.value;
      break;
    }
    at = end + 1;
  }
  if (values[0] < 0 && values[1] < 0) {
    log_invalid_preference(r.key, name, text, color_word_list());
    return 0;
  }
  Status s = values[0] < 0 ? 0 : add_i32(r, attr::color, values[0]);
  return failed(s) || values[1] < 0 ? s : add_i32(r, attr::background, values[1]);
}

bool known_table(std::string_view text) {
  TableName n{};
  n.length = kTableNameSize;
  // The name is padded with blanks to its full 32 characters; a longer text is looked up by its
  // first 32.
  std::memset(n.name, ' ', sizeof n.name);
  std::memcpy(n.name, text.data(), std::min<size_t>(text.size(), kTableNameSize));
  uint8_t table[kTableSize];
  Status s = zgettab(&n, table, nullptr);
  return !failed(s) && s != trantab_st::empty;
}

bool known_encoding(std::string_view text) {
  int32_t code = 0;
  return !failed(wztxcei(text.data(), size32(text.size()), &code));
}

// A name that must be known: kept when it is, an empty text (after message
// 683) when it is not.
Status convert_checked_name(PreferenceReading& r, int16_t attribute, std::string_view name, std::string_view text,
                            bool known) {
  // An empty text passes without a message. An unknown name still takes up the attribute with an
  // empty item, so a later value for it is not added to this entry.
  if (text.empty() || known) return add_text(r, attribute, text);
  log_value_and_key(prefmsg::invalid_name, r, name, text);
  return add_text(r, attribute, {});
}

Status convert_path(PreferenceReading& r, std::string_view text) {
  // Kept in the session block so that read_values can tell, at the next key it reads, whether the
  // path-use value differs.
  r.block->saved_preference = r.use_path;
  // While the server applies preferences and the key has a path-use value, the path text from the
  // registry is set aside for the saved path or an empty one.
  if (r.server_state == kApplyingPreferences && r.use_path_present) return add_path_default(r);
  return add_nonempty_text(r, kPathAttribute, text);
}

Status convert_bookmarks(PreferenceReading& r, std::string_view name, std::string_view text) {
  int32_t i = match_preference_word(text, kBookmarkWords, kBookmarkCount);
  if (i >= 0) return add_i32(r, attr::bookmarks, kBookmarkValues[i]);
  log_invalid_preference(r.key, name, text, preference_word_list(kBookmarkWords, kBookmarkCount));
  return 0;
}

Status convert_text_row(PreferenceReading& r, const PreferenceRow& row, std::string_view name, std::string_view text) {
  auto attribute = static_cast<int16_t>(row.attribute);
  switch (attribute) {
    case attr::color:
      return convert_color(r, name, text);
    case attr::trantab:
      return convert_checked_name(r, attribute, name, text, !text.empty() && known_table(text));
    case attr::encoding:
      return convert_checked_name(r, attribute, name, text, !text.empty() && known_encoding(text));
    case kPathAttribute:
      return convert_path(r, text);
    case attr::stylesheet: {
      // The item's type depends on the text: a yes/no word gives an integer item and other text a
      // counted-text item, so code that reads the entry must check which it got.
      int32_t b = boolean_value(text);
      return b >= 0 ? add_i32(r, attribute, b) : add_nonempty_text(r, attribute, text);
    }
    case attr::bookmarks:
      return convert_bookmarks(r, name, text);
    case attr::out_separator: {
      if (text.empty()) return 0;
      AttributeItem it = item_of(attribute, ty::byte);
      it.v.b = static_cast<int8_t>(text[0]);
      return add_preference_item(r.pool, r.entry, it);
    }
    default:
      return add_nonempty_text(r, attribute, text);
  }
}

Status convert_number(PreferenceReading& r, int16_t attribute, std::string_view name, int32_t value) {
  // A column count below 1 is reported and gives no item. The status stays 0, so the walk goes on
  // to the key's next value.
  if (attribute == attr::out_columns && value < 1) {
    xpmlog(kPreferenceTable, prefmsg::invalid_number, {preference_key_path(r.key), std::string(name)});
    return 0;
  }
  return add_i32(r, attribute, value);
}

// A yes/no or integer preference given as text: a yes/no word, or the digits of
// an integer (the message lists 0 and 1 among the accepted values).
Status convert_number_text(PreferenceReading& r, const PreferenceRow& row, std::string_view name,
                           std::string_view text) {
  auto attribute = static_cast<int16_t>(row.attribute);
  int32_t b = boolean_value(text);
  if (b >= 0) return convert_number(r, attribute, name, b);
  int32_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole text: 12 and -5 are read, while +5, 12 with a trailing blank,
  // and a number beyond the range of int32_t are refused.
  if (!text.empty() && error == std::errc() && end == text.data() + text.size())
    return convert_number(r, attribute, name, number);
  if (attribute == attr::out_columns) {
    xpmlog(kPreferenceTable, prefmsg::invalid_number, {preference_key_path(r.key), std::string(name)});
    return 0;
  }
  log_invalid_preference(r.key, name, text, "0, 1, " + preference_word_list(kBooleanWords, 4));
  return 0;
}
}  // namespace

// Index 0 is passed over because that item holds the name of the entry's kind, not a preference.
bool preference_item_present(const PreferenceEntry* entry, int16_t id) {
  for (int16_t i = 1; i < entry->count; ++i)
    if (entry->items[i].id == id) return true;
  return false;
}

Status add_preference_item(Pool* pool, PreferenceEntry* entry, const AttributeItem& item) {
  // The first value wins: an item already present is left as it is and the call still succeeds.
  if (preference_item_present(entry, item.id)) return 0;
  if (entry->count >= entry->capacity) {
    if (entry->capacity >= INT16_MAX) return 0;  // an entry holds at most this many items
    // Growth is by 8 up to 32767, the most the int16_t count can hold: 12 becomes 20, and 32765
    // becomes 32767. The sum is made in int32_t so that it cannot wrap.
    auto capacity = static_cast<int16_t>(std::min<int32_t>(entry->capacity + 8, INT16_MAX));
    auto* items = static_cast<AttributeItem*>(
        xmrealc(pool, entry->items, static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(AttributeItem))));
    if (!items) return st::out_of_memory;
    entry->items = items;
    entry->capacity = capacity;
  }
  entry->items[entry->count++] = item;
  return 0;
}

// *status is written only on failure, so a caller must start it at 0 and may share it between
// several calls, as name_entries does.
AttributeItem preference_text(Pool* pool, int16_t id, std::string_view text, Status* status) {
  AttributeItem it = item_of(id, ty::text);
  if (text.empty()) return it;
  // The length fields are 16 bits wide, so longer text is cut to 65535 bytes to keep them equal to
  // what is copied.
  size_t n = std::min<size_t>(text.size(), UINT16_MAX);
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(n) + 1));
  if (!copy) {
    *status = st::out_of_memory;
    return it;
  }
  std::memcpy(copy, text.data(), n);
  it.v.counted.len = static_cast<uint16_t>(n);
  it.v.counted.cap = static_cast<uint16_t>(n);
  it.p.text = copy;
  return it;
}

Status convert_preference(PreferenceReading& r, const PreferenceRow& row, std::string_view name, const char* data,
                          int32_t length, int32_t kind) {
  bool text_row = (row.flag & kTextRows) != 0;
  bool number_row = (row.flag & kNumberRows) != 0;
  if (kind == reg_kind::text) {
    std::string_view text(data, static_cast<size_t>(std::max(length, 0)));
    if (text_row) return convert_text_row(r, row, name, text);
    return number_row ? convert_number_text(r, row, name, text) : 0;
  }
  // Integers are taken only at exactly 4 bytes and only for number rows; memcpy reads them without
  // needing data to be aligned.
  if (kind == reg_kind::int32 && number_row && length == 4) {
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return convert_number(r, static_cast<int16_t>(row.attribute), name, value);
  }
  return 0;
}

Status add_path_default(PreferenceReading& r) {
  const CountedText& saved = r.block->saved_path;
  std::string_view path;
  if (r.use_path && saved.text && saved.length > 0) path = {saved.text, static_cast<size_t>(saved.length)};
  // The item is added even when the path is empty, so the attribute counts as present in the entry
  // from here on.
  return add_text(r, kPathAttribute, path);
}
