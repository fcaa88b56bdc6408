// One registry file: a SQLite database of keys and values (see host/stores/registry.h).
// Names are always bound as SQL parameters. Internal to the registry.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/stores/sqlite_db.h"
#include "host/core/status.h"

// Limits of names, paths and data (host/stores/registry.h).
namespace reg_limit {
constexpr size_t name = 255;
constexpr size_t path = 1024;
constexpr size_t data = 1u << 20;
}  // namespace reg_limit

// Splits a key path at "\" into key names: reg_st::bad_name when the path is
// too long or a name is empty or too long. An empty path gives no names.
Status reg_split_path(std::string_view path, std::vector<std::string>* out);
// True when a value name is 1 to reg_limit::name bytes.
bool reg_value_name_ok(std::string_view name);
// Checks the data of a value of a kind: reg_st::bad_kind for a kind other than
// 1, 3 or 5, an int32 that is not 4 bytes, or data over reg_limit::data.
Status reg_check_value(int32_t kind, std::string_view data);

struct RegEntry {
  int64_t id = 0;
  std::string name;
};

struct RegValue {
  std::string name;
  int32_t kind = 0;
  std::string data;  // the bytes of the value
};

class RegistryDb {
 public:
  static constexpr int64_t kRoot = 0;  // the root key has no row; its children have parent 0
  static constexpr int64_t kAbsent = -1;

  // Opens a registry file. An existing file must be a registry. A missing file
  // answers reg_st::absent unless create is given (then its directory and the
  // file are made). writable: open for writing.
  static Status open(const std::string& file, bool writable, bool create, std::unique_ptr<RegistryDb>* out);

  // The child key of that name (without regard to case), or kAbsent.
  Status find_key(int64_t parent, std::string_view name, RegEntry* out);
  Status subkeys(int64_t key, std::vector<RegEntry>* out);
  Status values(int64_t key, std::vector<RegValue>* out);
  // *found false when the key has no such value.
  Status find_value(int64_t key, std::string_view name, RegValue* out, bool* found);

  // Writing (the file must be open for writing). Each runs inside begin/commit.
  Status begin();
  Status commit();
  void rollback();
  // The child key of that name, made when missing.
  Status make_key(int64_t parent, std::string_view name, int64_t* out);
  Status set_value(int64_t key, std::string_view name, int32_t kind, std::string_view data);

 private:
  explicit RegistryDb(sqlite_db::Db db) : db_(std::move(db)) {}
  Status check_tables();
  Status counts(int64_t key, int64_t* subkeys, int64_t* values);
  sqlite_db::Db db_;
};
