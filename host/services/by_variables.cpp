// The BY variables procedures name for their open data sets (host/services/by_variables.h).
#include "host/core/narrowing.h"
#include "host/services/by_variables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/formats/format_values.h"

namespace {
// The vectors run in parallel: values[i] is the address for numbers[i]. Only the addresses are
// kept, so the memory behind them must stay readable while xbyline may be called.
struct ByVariables {
  std::vector<int32_t> numbers;
  std::vector<void*> values;
};

std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::map<DsHandle, ByVariables>& declared() {
  static std::map<DsHandle, ByVariables> d;
  return d;
}

std::string value_text(const VariableDescriptor& v, const void* value) {
  if (v.type == ds_type::character) {
    std::string t(static_cast<const char*>(value), static_cast<size_t>(std::max(v.length, 0)));
    const size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return t.substr(a, t.find_last_not_of(' ') - a + 1);
  }
  // Copied bytewise, so the address need not be aligned for a double.
  double d = 0;
  std::memcpy(&d, value, sizeof d);
  char field[12];
  FormatRequest q;
  q.width = sizeof field;
  q.decimals = 99;
  q.value = &d;
  q.out = field;
  q.out_length = sizeof field;
  if (failed(zfmt(&q))) return {};
  // The field has no terminator, so the string takes all 12 bytes and is then trimmed.
  std::string t(field, sizeof field);
  const size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}
}  // namespace

Status host_by_declare(DsHandle handle, const int32_t* numbers, void* const* values, int32_t count) {
  std::lock_guard guard(lock());
  if (count <= 0) {
    declared().erase(handle);
    return 0;
  }
  if (!numbers || !values) return st::bad_item;
  declared()[handle] = {{numbers, numbers + count}, {values, values + count}};
  return 0;
}

Status xbyvinf(DsHandle handle, int32_t* count, int32_t* numbers, void** values, int32_t capacity) {
  std::lock_guard guard(lock());
  auto f = declared().find(handle);
  if (f == declared().end()) return bystatus::none;
  // The full count is answered even when there is less room: with 3 variables and a capacity of 2,
  // count is 3 and two entries are filled.
  const auto n = size32(f->second.numbers.size());
  if (count) *count = n;
  for (int32_t i = 0; i < std::min(n, capacity); ++i) {
    if (numbers) numbers[i] = f->second.numbers[static_cast<size_t>(i)];
    if (values) values[i] = f->second.values[static_cast<size_t>(i)];
  }
  return 0;
}

Status xbyline(DsHandle handle, char* buffer, int32_t capacity, int32_t* length) {
  // Works on a copy, so the lock is not held during the calls to the data set and format services.
  ByVariables by;
  {
    std::lock_guard guard(lock());
    auto f = declared().find(handle);
    if (f == declared().end()) return bystatus::none;
    by = f->second;
  }
  std::string line;
  for (size_t i = 0; i < by.numbers.size(); ++i) {
    VariableDescriptor v{};
    // The sign is dropped for the lookup, so -3 names variable 3; xbyvinf hands numbers on with
    // their sign.
    if (Status s = xvname(handle, std::abs(by.numbers[i]), &v); failed(s)) return s;
    if (!line.empty()) line += ' ';
    line.append(v.name ? v.name : "", static_cast<size_t>(std::max<int16_t>(v.name_length, 0)));
    line += '=' + value_text(v, by.values[i]);
  }
  // A 20-byte line with a capacity of 8 gives 8 bytes and a length of 8, without a terminator. A
  // negative capacity counts as 0.
  const auto n = static_cast<int32_t>(std::min<size_t>(line.size(), static_cast<size_t>(std::max(capacity, 0))));
  if (buffer && n) std::memcpy(buffer, line.data(), static_cast<size_t>(n));
  if (length) *length = n;
  return 0;
}
