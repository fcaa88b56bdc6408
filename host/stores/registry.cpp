/*
 * Serves the registry calls by laying a writable user database over a read-only shipped one, so
 * that callers see one tree. A call turns its handle into an open key, looks for the key in the
 * user database again if it had no id there, then asks both databases and joins the answers.
 * Opening from the root makes new database connections; opening below a key shares the parent's.
 * One mutex guards the handle table, the keys and the connections: entry points that use them take
 * it, the helpers rely on it being held, and it is not recursive, so those entry points must not
 * call one another.
 */
#include "host/core/narrowing.h"
#include "host/stores/registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "host/stores/libraries.h"
#include "host/stores/registry_db.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kFileName = "registry.yreg";

// The two registry files as one open tree sees them. The user file is opened
// (and made) on the first write when it did not exist.
struct RegistryFiles {
  std::string user_file;
  // Null while the file does not exist; refresh and write_value fill it in later for all keys that
  // share this object.
  std::unique_ptr<RegistryDb> user;
  std::unique_ptr<RegistryDb> shipped;
};

// One key as seen in both files. Its ids in the two files are unrelated, and kAbsent marks a file
// that lacks the key; xaaopen gives out a handle only when at least one id is present.
struct OpenKey {
  std::shared_ptr<RegistryFiles> files;
  // Kept from the root, because refresh and make_user_path find or make the key by name when it
  // has no user id.
  std::vector<std::string> path;  // key names as stored
  int64_t user_id = RegistryDb::kAbsent;
  int64_t shipped_id = RegistryDb::kAbsent;
};

// A place in the handle table, used again after its key is closed. The generation outlives the
// key, which is how an old handle is told from a new one in the same slot.
struct Slot {
  uint32_t generation = 0;
  std::unique_ptr<OpenKey> key;
};

// Every registry service holds the lock: sessions may run on several threads.
struct Registry {
  std::mutex mutex;
  std::vector<Slot> slots;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Splits a handle into its low half, the slot number counted from 1, and its high half, the
// generation. For example 0x200000001 is slot 1, generation 2. The pointer stays good when slots
// grows, since the slot owns the key through a unique_ptr, but only until the key is closed, so
// use it under the lock.
OpenKey* find_key(RegKey handle) {
  auto& slots = registry().slots;
  uint64_t index = static_cast<uint64_t>(handle) & 0xFFFFFFFFu;
  auto generation = static_cast<uint32_t>(static_cast<uint64_t>(handle) >> 32);
  if (index == 0 || index > slots.size()) return nullptr;
  Slot& slot = slots[index - 1];
  return slot.key && slot.generation == generation ? slot.key.get() : nullptr;
}

// Takes the first free slot or adds one. The first key opened gets 0x100000001; if it is closed
// and another key takes slot 1, that one gets 0x200000001 and the first handle no longer matches.
RegKey add_key(std::unique_ptr<OpenKey> key) {
  auto& slots = registry().slots;
  size_t i = 0;
  while (i < slots.size() && slots[i].key) ++i;
  if (i == slots.size()) slots.emplace_back();
  Slot& slot = slots[i];
  // Raised before the handle is built, so a slot in use has generation 1 or more until the counter
  // wraps.
  ++slot.generation;
  slot.key = std::move(key);
  return static_cast<RegKey>((static_cast<uint64_t>(slot.generation) << 32) | (i + 1));
}

std::string registry_file(const char* library) {
  std::string dir = host_library_path(library);
  // An empty name stands for a library that is not set: RegistryDb::open answers absent for it
  // when reading and read_only when asked to create.
  return dir.empty() ? std::string() : (fs::path(dir) / kFileName).string();
}

// Opens the files for a tree opened from the root. A file that is not there is
// an empty registry; one that is there but unreadable fails the open.
Status open_files(std::shared_ptr<RegistryFiles>* out) {
  auto files = std::make_shared<RegistryFiles>();
  files->user_file = registry_file("QUVUSER");
  Status s = RegistryDb::open(files->user_file, true, false, &files->user);
  // An absent file leaves its pointer null, which walk treats as a file without keys.
  if (failed(s) && !status_is(s, reg_st::absent)) return s;
  s = RegistryDb::open(registry_file("QUVHELP"), false, false, &files->shipped);
  if (failed(s) && !status_is(s, reg_st::absent)) return s;
  *out = std::move(files);
  return 0;
}

// Follows key names down from a key of one file; names[i] gets each key's
// stored spelling. kAbsent when a name is missing.
Status walk(RegistryDb* db, int64_t from, const std::vector<std::string>& path, int64_t* id,
            std::vector<std::string>* names) {
  *id = db ? from : RegistryDb::kAbsent;
  names->clear();
  for (const auto& name : path) {
    // The previous name was not found, so its id is kAbsent and there is nothing to look below.
    if (*id == RegistryDb::kAbsent) return 0;
    RegEntry e;
    Status s = db->find_key(*id, name, &e);
    if (failed(s)) return s;
    *id = e.id;
    names->push_back(e.name);
  }
  return 0;
}

// A key that the user file (or the file itself) lacked when it was opened may
// be there since a write through another handle made it.
Status refresh(OpenKey* key) {
  // An id found once is kept; only a key still missing from the user file costs another lookup.
  if (key->user_id != RegistryDb::kAbsent) return 0;
  RegistryFiles& files = *key->files;
  if (!files.user) {
    // Opens without creating, so that merely reading never makes the user file.
    Status s = RegistryDb::open(files.user_file, true, false, &files.user);
    if (failed(s) && !status_is(s, reg_st::absent)) return s;
    if (!files.user) return 0;
  }
  std::vector<std::string> names;
  // Starts from the root with the whole path, as the parent may have been missing from the user
  // file too.
  return walk(key->files->user.get(), RegistryDb::kRoot, key->path, &key->user_id, &names);
}

// Folds only a to z, byte by byte, so bytes outside ASCII must match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    if (ca != cb) return false;
  }
  return true;
}

// Entries of the user file first, then those of the shipped file that the user
// file does not have.
template <typename T, typename NameOf>
void merge(std::vector<T>* into, std::vector<T>&& more, NameOf name_of) {
  // Fixed before anything is appended, so shipped entries are compared with the user's entries
  // only, not with each other. With A and C in the user file and B and C in the shipped one, the
  // result is A, C, B.
  size_t own = into->size();
  for (auto& m : more) {
    auto same = [&](const T& e) { return same_name(name_of(e), name_of(m)); };
    if (std::none_of(into->begin(), into->begin() + static_cast<std::ptrdiff_t>(own), same))
      into->push_back(std::move(m));
  }
}

Status subkeys_of(OpenKey* key, std::vector<RegEntry>* out) {
  out->clear();
  std::vector<RegEntry> more;
  Status s = 0;
  if (key->user_id != RegistryDb::kAbsent) s = key->files->user->subkeys(key->user_id, out);
  // Skipped after a failure in the user file, so that its status is returned; what is in out then
  // is incomplete and callers drop it.
  if (!failed(s) && key->shipped_id != RegistryDb::kAbsent) s = key->files->shipped->subkeys(key->shipped_id, &more);
  merge(out, std::move(more), [](const RegEntry& e) -> const std::string& { return e.name; });
  return s;
}

Status values_of(OpenKey* key, std::vector<RegValue>* out) {
  out->clear();
  std::vector<RegValue> more;
  Status s = 0;
  if (key->user_id != RegistryDb::kAbsent) s = key->files->user->values(key->user_id, out);
  if (!failed(s) && key->shipped_id != RegistryDb::kAbsent) s = key->files->shipped->values(key->shipped_id, &more);
  merge(out, std::move(more), [](const RegValue& v) -> const std::string& { return v.name; });
  return s;
}

Status find_value(OpenKey* key, std::string_view name, RegValue* out, bool* found) {
  *found = false;
  Status s = 0;
  // A hit in the user file ends the search, so its value hides a shipped one of the same name,
  // whatever their kinds.
  if (key->user_id != RegistryDb::kAbsent) s = key->files->user->find_value(key->user_id, name, out, found);
  if (!failed(s) && !*found && key->shipped_id != RegistryDb::kAbsent)
    s = key->files->shipped->find_value(key->shipped_id, name, out, found);
  return s;
}

// Copies a text or data into a caller's buffer. Without a buffer only the
// length is given.
Status copy_out(std::string_view text, void* buffer, int32_t capacity, int32_t* length) {
  // Set before any copying, so the caller learns the full size even when the buffer is too small.
  // A 5-byte name with capacity 3 gives length 5, copies 3 bytes and answers too_small. No
  // terminating zero is added.
  if (length) *length = size32(text.size());
  if (!buffer) return 0;
  // A negative capacity counts as 0; converted directly it would become a huge size.
  size_t room = capacity > 0 ? static_cast<size_t>(capacity) : 0;
  std::memcpy(buffer, text.data(), std::min(room, text.size()));
  return text.size() > room ? reg_st::too_small : 0;
}

std::string_view name_view(const char* name, int32_t length) {
  if (length <= 0 || !name) return {};
  return std::string_view(name, static_cast<size_t>(length));
}

// Makes the key's path in the user file, in the running transaction.
Status make_user_path(OpenKey* key) {
  int64_t id = RegistryDb::kRoot;
  for (const auto& name : key->path) {
    Status s = key->files->user->make_key(id, name, &id);
    if (failed(s)) return s;
  }
  // Set while the transaction is still open; write_value puts the old id back if the transaction
  // fails.
  key->user_id = id;
  return 0;
}

// One transaction of the user file (made on the first write): the key's path
// and the value.
Status write_value(OpenKey* key, std::string_view name, int32_t kind, std::string_view data) {
  RegistryFiles& files = *key->files;
  if (!files.user) {
    // Here the file may be created. The connection lands in the shared files, so other keys of the
    // same tree can find their user ids at their next refresh.
    Status s = RegistryDb::open(files.user_file, true, true, &files.user);
    if (failed(s)) return s;
  }
  if (failed(files.user->begin())) return reg_st::io_failed;
  // Rows made in a transaction that is rolled back are gone, and a key keeping such an id would
  // name a row that does not exist or that a later insert gives to another key.
  int64_t had = key->user_id;
  Status s = make_user_path(key);
  if (!failed(s)) s = files.user->set_value(key->user_id, name, kind, data);
  if (!failed(s)) s = files.user->commit();
  if (failed(s)) {
    files.user->rollback();
    key->user_id = had;
  }
  return s;
}
}  // namespace

Status xaaopen(TaskContext*, RegKey parent, const char* path, int32_t length, RegKey* out) {
  if (!out) return reg_st::bad_name;
  *out = 0;
  if (length < 0 || (length > 0 && !path)) return reg_st::bad_name;
  std::vector<std::string> names;
  // Splitting touches no shared state, so bad paths are turned away before the lock is taken.
  Status s = reg_split_path(name_view(path, length), &names);
  if (failed(s)) return s;
  std::lock_guard lock(registry().mutex);
  auto key = std::make_unique<OpenKey>();
  int64_t user_from = RegistryDb::kRoot, shipped_from = RegistryDb::kRoot;
  if (parent != 0) {
    OpenKey* p = find_key(parent);
    if (!p) return reg_st::bad_handle;
    // The parent may have gained a user entry since it was opened; without this the new key would
    // miss what lies below it there.
    if (failed(s = refresh(p))) return s;
    key->files = p->files;
    key->path = p->path;
    user_from = p->user_id;
    shipped_from = p->shipped_id;
  } else if (failed(s = open_files(&key->files))) {
    return s;
  }
  std::vector<std::string> user_names, shipped_names;
  // Each file is walked on its own from the parent's id in it. An absent parent id stays absent,
  // and an empty path yields the parent's ids unchanged.
  s = walk(key->files->user.get(), user_from, names, &key->user_id, &user_names);
  if (!failed(s)) s = walk(key->files->shipped.get(), shipped_from, names, &key->shipped_id, &shipped_names);
  if (failed(s)) return s;
  if (key->user_id == RegistryDb::kAbsent && key->shipped_id == RegistryDb::kAbsent) return reg_st::absent;
  // The two files may spell the names differently. The user file's spelling wins; a key only in
  // the shipped file lends its own, which a later write then uses for the user path.
  const auto& stored = key->user_id != RegistryDb::kAbsent ? user_names : shipped_names;
  key->path.insert(key->path.end(), stored.begin(), stored.end());
  *out = add_key(std::move(key));
  return 0;
}

Status xaaclos(RegKey handle) {
  std::lock_guard lock(registry().mutex);
  if (!find_key(handle)) return reg_st::bad_handle;
  // The slot stays, with its generation, for add_key to use again. The connections close when the
  // last key sharing them goes.
  registry().slots[(static_cast<uint64_t>(handle) & 0xFFFFFFFFu) - 1].key.reset();
  return 0;
}

Status xaaqkey(RegKey handle, RegKeyInfo* info) {
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key || !info) return reg_st::bad_handle;
  std::vector<RegEntry> subkeys;
  std::vector<RegValue> values;
  Status s = refresh(key);
  if (!failed(s)) s = subkeys_of(key, &subkeys);
  if (!failed(s)) s = values_of(key, &values);
  if (failed(s)) return s;
  *info = RegKeyInfo{size32(subkeys.size()), size32(values.size()), 0, 0, 0};
  for (const auto& e : subkeys)
    info->longest_subkey = std::max(info->longest_subkey, size32(e.name.size()));
  for (const auto& v : values) {
    info->longest_value_name = std::max(info->longest_value_name, size32(v.name.size()));
    info->longest_data = std::max(info->longest_data, size32(v.data.size()));
  }
  return 0;
}

// The list is built anew at each call, so an index holds only while the entries stay the same: a
// write between calls can add a user entry and shift the shipped ones.
Status xaaekey(RegKey handle, int32_t index, char* name, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key) return reg_st::bad_handle;
  std::vector<RegEntry> subkeys;
  Status s = refresh(key);
  if (!failed(s)) s = subkeys_of(key, &subkeys);
  if (failed(s)) return s;
  if (index < 0 || static_cast<size_t>(index) >= subkeys.size()) return reg_st::no_more;
  return copy_out(subkeys[static_cast<size_t>(index)].name, name, capacity, length);
}

Status xaaeval(RegKey handle, int32_t index, char* name, int32_t name_capacity, int32_t* name_length, void* data,
               int32_t data_capacity, int32_t* data_length, int32_t* kind) {
  if (name_length) *name_length = 0;
  if (data_length) *data_length = 0;
  if (kind) *kind = 0;
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key) return reg_st::bad_handle;
  std::vector<RegValue> values;
  Status s = refresh(key);
  if (!failed(s)) s = values_of(key, &values);
  if (failed(s)) return s;
  if (index < 0 || static_cast<size_t>(index) >= values.size()) return reg_st::no_more;
  const RegValue& v = values[static_cast<size_t>(index)];
  if (kind) *kind = v.kind;
  Status a = copy_out(v.name, name, name_capacity, name_length);
  Status b = copy_out(v.data, data, data_capacity, data_length);
  // Both copies are made before either status is looked at, so a name that does not fit still
  // leaves the data and both lengths filled in.
  return failed(a) ? a : b;
}

Status xaaqval(RegKey handle, const char* name, int32_t name_length, void* data, int32_t capacity, int32_t* length,
               int32_t* kind) {
  // Cleared before any check, so the failures below leave zeros rather than old values.
  if (length) *length = 0;
  if (kind) *kind = 0;
  std::string_view n = name_view(name, name_length);
  if (!reg_value_name_ok(n) || (name_length > 0 && !name)) return reg_st::bad_name;
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key) return reg_st::bad_handle;
  RegValue v;
  bool found = false;
  Status s = refresh(key);
  if (!failed(s)) s = find_value(key, n, &v, &found);
  if (failed(s)) return s;
  if (!found) return reg_st::absent;
  if (kind) *kind = v.kind;
  if (!data) {
    if (length) *length = size32(v.data.size());
    return reg_st::value_exists;
  }
  return copy_out(v.data, data, capacity, length);
}

Status xaasval(RegKey handle, const char* name, int32_t name_length, int32_t kind, const void* data, int32_t length) {
  std::string_view n = name_view(name, name_length);
  if (!reg_value_name_ok(n)) return reg_st::bad_name;
  if (length < 0 || (length > 0 && !data)) return reg_st::bad_kind;
  std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(length));
  Status s = reg_check_value(kind, bytes);
  if (failed(s)) return s;
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key) return reg_st::bad_handle;
  // Picks up a user file or key made through another handle since this one was opened, before
  // write_value decides whether to create the file.
  if (failed(s = refresh(key))) return s;
  return write_value(key, n, kind, bytes);
}

Status xaainfo(RegKey handle, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  std::lock_guard lock(registry().mutex);
  OpenKey* key = find_key(handle);
  if (!key) return reg_st::bad_handle;
  std::string path;
  // Uses the path stored at opening, so neither file is read; for the root the loop adds nothing
  // and the text is empty.
  for (const auto& name : key->path) {
    if (!path.empty()) path += '\\';
    path += name;
  }
  return copy_out(path, buffer, capacity, length);
}

std::string host_registry_user_file() { return registry_file("QUVUSER"); }
std::string host_registry_shipped_file() { return registry_file("QUVHELP"); }

// Counts slots that hold a key, since closed ones stay in the table.
int32_t host_registry_open_keys() {
  std::lock_guard lock(registry().mutex);
  return static_cast<int32_t>(std::count_if(registry().slots.begin(), registry().slots.end(),
                                            [](const Slot& s) { return s.key != nullptr; }));
}
