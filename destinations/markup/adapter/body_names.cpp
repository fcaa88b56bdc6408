/*
 * Splits a body file name into base, number and extension, settles which number it gets, and joins
 * the parts again. break_name has yolext do the split and asks ends_in_numbered_word whether the
 * session counter applies; rebuilt_name then writes the result. The only state is the caller's
 * counter, so names that must not clash have to share one.
 */
#include "destinations/markup/adapter/body_names.h"

#include <cctype>
#include <limits>

#include "yol/include/yol_services.h"

#include "host/core/narrowing.h"

namespace {
constexpr std::string_view kWords[] = {"quvhtml", "quvxml"};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

bool ends_in_numbered_word(std::string_view base) {
  for (std::string_view w : kWords) {
    if (base.size() < w.size() || base.substr(base.size() - w.size()) != w) continue;
    // "my-quvxml" matches, "myquvxml" does not.
    if (base.size() == w.size() || !word_char(base[base.size() - w.size() - 1])) return true;
  }
  return false;
}

BodyName break_name(int32_t kind, std::string_view name, int32_t* counter) {
  BodyName out;
  int64_t number = -1;
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  int32_t prefix_length = 0, suffix_length = 0;
  yolv::yolext(kind, name.data(), size32(name.size()), &number, &prefix, &prefix_length, &suffix,
               &suffix_length);
  // A null part becomes an empty string, whatever length came with it.
  out.base.assign(prefix ? prefix : "", prefix ? static_cast<size_t>(prefix_length) : 0);
  out.rest.assign(suffix ? suffix : "", suffix ? static_cast<size_t>(suffix_length) : 0);
  out.number = number;
  if (!ends_in_numbered_word(out.base)) return out;
  out.session_numbered = true;
  if (number >= 0) {
    // The next unnumbered body goes past this one: it never takes N again.
    const int64_t next = number + 1;
    // With the counter at 3, number 7 moves it to 8; at 12 it stays. A next value beyond int32_t
    // leaves it unchanged.
    if (next > *counter) *counter = next > std::numeric_limits<int32_t>::max() ? *counter : static_cast<int32_t>(next);
  } else if (*counter > 0) {
    out.number = *counter;
    ++*counter;
  } else {
    // At counter 0 the first name stays unnumbered and the counter becomes 1, which the next such
    // name takes.
    ++*counter;
  }
  return out;
}

// Number 0 is written out; only a negative one is left off.
std::string rebuilt_name(const BodyName& name) {
  return name.number >= 0 ? name.base + std::to_string(name.number) + name.rest : name.base + name.rest;
}
