// One value as a tagset statement sees it: a text, a number, an integer, a
// character, a stream object, or nothing (an absent name).
#pragma once
#include <cstdint>
#include <string_view>

struct Object;

namespace tval {
constexpr int16_t none = 0;
constexpr int16_t character = 1;  // the text is the character, the number 1 (0 for a zero byte)
constexpr int16_t integer = 3;    // delivered in the number
constexpr int16_t number = 5;
constexpr int16_t object = 12;    // a stream
constexpr int16_t text = 20;      // the number holds the text's length
}  // namespace tval

struct TagsetValue {
  int16_t type = tval::none;
  double number = 0;
  std::string_view text;
  Object* object = nullptr;

  static TagsetValue of_text(std::string_view t) {
    return {tval::text, static_cast<double>(t.size()), t, nullptr};
  }
  static TagsetValue of_number(double n) { return {tval::number, n, {}, nullptr}; }
  bool is_number() const { return type == tval::number || type == tval::integer; }
};
