#include "yol/output/server/language_preferences.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/encodings.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"

namespace {
// Registry limits (host/stores/registry.h): a key path and a value name.
constexpr size_t kPathMax = 1024;
constexpr size_t kValueNameMax = 255;

// The charset name of an encoding code, or 0 (and nothing written) when there
// is none or it does not fit.
int32_t charset_name(int32_t code, char* destination, int32_t capacity) {
  if (code == enccode::none) return 0;
  int32_t n = 0;
  wztxcnm(code, encform::charset, nullptr, 0, &n);
  if (n == 0 || n > capacity || n > kEncodingNameMax) return 0;
  return wztxcnm(code, encform::charset, destination, n, &n) == 0 ? n : 0;
}

// The key path for a subkey; false when it would be longer than a path may be.
bool preference_path(const char* subkey, std::string* path) {
  size_t n = strnlen(subkey, kPathMax + 1);
  *path = kPreferencesKey;
  if (n == 0) return true;
  path->append("\\").append(subkey, n);
  return path->size() <= kPathMax;
}

// Copies the value (already known to exist with `kind`) into the destination.
int32_t read_value(RegKey key, const char* name, int32_t name_length, int32_t kind, char* destination,
                   int32_t capacity) {
  int32_t length = 0, got_kind = 0;
  if (kind == reg_kind::int32) {
    int32_t number = 0;
    if (xaaqval(key, name, name_length, &number, sizeof number, &length, &got_kind) != 0 || length != 4) return 0;
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", number);
    int32_t copied = n < capacity ? n : capacity;
    std::memcpy(destination, text, static_cast<size_t>(copied));
    return copied;
  }
  Status s = xaaqval(key, name, name_length, destination, capacity, &length, &got_kind);
  if (s != 0 && s != reg_st::too_small) return 0;
  return length < capacity ? length : capacity;
}

int32_t read_preference(TaskContext* context, const char* subkey, const char* value_name, char* destination,
                        int32_t capacity) {
  std::string path;
  if (!value_name || !preference_path(subkey, &path)) return 0;
  size_t name_length = strnlen(value_name, kValueNameMax + 1);
  if (name_length == 0 || name_length > kValueNameMax) return 0;
  auto name_n = static_cast<int32_t>(name_length);
  RegKey key = 0;
  if (xaaopen(context, 0, path.data(), size32(path.size()), &key) != 0) return 0;
  int32_t size = 0, kind = 0, answer = 0;
  if (xaaqval(key, value_name, name_n, nullptr, 0, &size, &kind) == reg_st::value_exists)
    answer = read_value(key, value_name, name_n, kind, destination, capacity);
  xaaclos(key);
  return answer;
}
}  // namespace

void yolnlsg(TaskContext* context, const char* subkey, const char* value_name, char* destination, int32_t* length) {
  if (!length) return;
  int32_t capacity = *length;
  *length = 0;
  if (!destination || capacity <= 0) return;
  *length = subkey ? read_preference(context, subkey, value_name, destination, capacity)
                   : charset_name(wztxdyol(), destination, capacity);
}

void yolnlse([[maybe_unused]] const void* unused, const char* name, int32_t name_length, char* destination,
             int32_t* length, int32_t capacity) {
  if (!length) return;
  *length = 0;
  if (!destination || capacity <= 0 || name_length < 0 || (name_length > 0 && !name)) return;
  int32_t code = enccode::none;
  if (name_length == 0) {
    code = wztxdyol();
  } else if (wztxcei(name, name_length, &code) != 0) {
    return;
  }
  // A bare "UTF-16" is the byte order the host writes; a document declares
  // it as UTF-16 with a byte-order mark.
  int32_t trimmed = name_length;
  while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
  if (trimmed == 6 && (code == enccode::utf16le || code == enccode::utf16be)) code = enccode::utf16_bom;
  *length = charset_name(code, destination, capacity);
}
