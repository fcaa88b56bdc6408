// Loading registry entries from text (the format is in host/stores/registry.h).
#include <charconv>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/stores/registry.h"
#include "host/stores/registry_db.h"

namespace {
// Each entry carries its full key path, so write_entries can handle it without the entries before
// it. kind and data count only when name is set.
struct Entry {
  std::vector<std::string> key;
  std::string name;  // empty: only the key
  int32_t kind = 0;
  std::string data;
};

std::string_view trim(std::string_view s) {
  const char* blanks = " \t\r";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expects v to start with a quote, which read_value has checked. A quote inside is written twice:
// "a""b" gives a"b, and "a"b" is refused at the lone quote.
bool quoted_text(std::string_view v, std::string* out) {
  if (v.size() < 2 || v.back() != '"') return false;
  out->clear();
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] == '"') {
      if (i + 2 >= v.size() || v[i + 1] != '"') return false;
      ++i;
    }
    out->push_back(v[i]);
  }
  return true;
}

bool hex_bytes(std::string_view v, std::string* out) {
  // The frame x'' takes 3 bytes and the rest must be pairs of digits: x'41' has 5 bytes and gives
  // the byte 0x41, x'4' is refused, and x'' gives empty data.
  if (v.size() < 3 || v.back() != '\'' || (v.size() - 3) % 2 != 0) return false;
  out->clear();
  for (size_t i = 2; i + 1 < v.size(); i += 2) {
    int hi = hex_digit(v[i]), lo = hex_digit(v[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

bool is_integer(std::string_view v) {
  size_t i = !v.empty() && (v[0] == '+' || v[0] == '-') ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

// A value's kind and bytes from its text; false when it cannot be read.
bool read_value(std::string_view v, Entry* e) {
  if (!v.empty() && v[0] == '"') {
    e->kind = reg_kind::text;
    return quoted_text(v, &e->data);
  }
  if (v.size() >= 2 && (v[0] == 'x' || v[0] == 'X') && v[1] == '\'') {
    e->kind = reg_kind::binary;
    return hex_bytes(v, &e->data);
  }
  // An unquoted value in the form of an integer does not fall back to text: 3000000000 overflows
  // int32, from_chars reports it and the line fails. A lone sign is no integer and becomes text.
  if (is_integer(v)) {
    int32_t n = 0;
    // from_chars accepts a minus sign but no plus sign.
    std::string_view digits = v[0] == '+' ? v.substr(1) : v;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    e->kind = reg_kind::int32;
    e->data.assign(reinterpret_cast<const char*>(&n), sizeof n);
    return true;
  }
  e->kind = reg_kind::text;
  e->data = std::string(v);
  return true;
}

// One line into an entry (the key line or a value of the current key).
Status read_line(std::string_view line, std::vector<std::string>* key, std::vector<Entry>* entries) {
  line = trim(line);
  if (line.empty() || line[0] == '#') return 0;
  // The first '=' splits the line, so data may contain more of them, but a value name or a key
  // path cannot.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') line = trim(line.substr(1, line.size() - 2));
    Status s = reg_split_path(line, key);
    if (failed(s) || key->empty()) return reg_st::bad_name;
    // An entry without a value name, so that a key with no values is still made.
    entries->push_back(Entry{*key, {}, 0, {}});
    return 0;
  }
  if (key->empty()) return reg_st::bad_text;
  Entry e{*key, std::string(trim(line.substr(0, eq))), 0, {}};
  if (!reg_value_name_ok(e.name)) return reg_st::bad_name;
  if (!read_value(trim(line.substr(eq + 1)), &e) || failed(reg_check_value(e.kind, e.data))) return reg_st::bad_text;
  entries->push_back(std::move(e));
  return 0;
}

Status parse(std::string_view text, std::vector<Entry>* entries, int32_t* error_line) {
  std::vector<std::string> key;
  int32_t number = 0;
  while (!text.empty()) {
    ++number;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without a newline the line took all that was left; nl + 1 would then wrap to 0 and the loop
    // would never end.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    Status s = read_line(line, &key, entries);
    if (failed(s)) {
      *error_line = number;
      return s;
    }
  }
  return 0;
}

Status write_entries(RegistryDb* db, const std::vector<Entry>& entries) {
  for (const auto& e : entries) {
    int64_t id = RegistryDb::kRoot;
    for (const auto& name : e.key) {
      // make_key answers an existing key as well as a new one, so entries with the same path reach
      // the same id. id goes in as the parent and comes back as the child.
      Status s = db->make_key(id, name, &id);
      if (failed(s)) return s;
    }
    if (e.name.empty()) continue;
    Status s = db->set_value(id, e.name, e.kind, e.data);
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

Status host_registry_load_text(const std::string& file, std::string_view text, int32_t* error_line) {
  int32_t ignored = 0;
  if (!error_line) error_line = &ignored;
  *error_line = 0;
  std::vector<Entry> entries;
  // Parsing everything before the open means that a bad line neither changes the registry nor
  // creates its file.
  Status s = parse(text, &entries, error_line);
  if (failed(s)) return s;
  std::unique_ptr<RegistryDb> db;
  s = RegistryDb::open(file.empty() ? host_registry_user_file() : file, true, true, &db);
  if (failed(s)) return s;
  if (failed(db->begin())) return reg_st::io_failed;
  s = write_entries(db.get(), entries);
  // A failed commit is rolled back like a failed write, so the entries go in together or not at
  // all.
  if (!failed(s)) s = db->commit();
  if (failed(s)) db->rollback();
  return s;
}

Status host_registry_load_file(const std::string& file, const std::string& text_file, int32_t* error_line) {
  if (error_line) *error_line = 0;
  std::ifstream in(text_file, std::ios::binary);
  if (!in) return reg_st::io_failed;
  std::ostringstream text;
  // An empty file sets the failbit of text, not of in, so it loads as a text without entries.
  text << in.rdbuf();
  if (in.bad()) return reg_st::io_failed;
  return host_registry_load_text(file, text.str(), error_line);
}
