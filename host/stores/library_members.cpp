// Members of libraries as files: descriptors, listing, comparison, renaming,
// deleting and the existence test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "host/stores/engine_members.h"
#include "host/stores/itemstore.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"

namespace libname {
// Trims first and checks the limit after, so a blank-padded field longer than limit still passes
// when its text fits: "Ab1  " gives "AB1". A leading blank or digit fails, as " AB" and "1AB" do.
// After a bad character *out holds the part accepted so far, so callers must look at the result
// before using it.
bool field(std::string_view text, size_t limit, std::string* out) {
  size_t size = text.size();
  while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == '\0')) --size;
  out->clear();
  if (size > limit) return false;
  for (size_t i = 0; i < size; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool letter = std::isalpha(c) || c == '_';
    bool digit = std::isdigit(c);
    // Bytes from 0x80 up are refused whatever the locale lets isalpha accept.
    if (c >= 0x80 || (!letter && !(digit && i > 0))) return false;
    out->push_back(upper_char(static_cast<char>(c)));
  }
  return true;
}

bool member(std::string_view text, std::string* out) { return field(text, kMemberLength, out) && !out->empty(); }

std::string member_file(const std::string& directory, const std::string& member, const char* extension) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::weakly_canonical(directory, ec);
  // When the path cannot be resolved the directory is used as spelled, so two routes to one file
  // may then give different names.
  if (ec) dir = directory;
  return (dir / (lower_case(member) + extension)).string();
}

const char* type_extension(std::string_view type) {
  std::string t;
  // Going through field lets blank-padded and lower-case types match the upper-case names below.
  if (!field(type, 8, &t)) return nullptr;
  if (t == "ITEMSTOR") return ".yis";
  if (t == "CATALOG") return ".ycat";
  if (t == "DATA") return ".ydat";
  return nullptr;
}
}  // namespace libname

namespace {
namespace fs = std::filesystem;

// Fills a fixed-width field without a terminating zero; text longer than size is cut.
void pad(std::string_view text, char* field, size_t size) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// The library of a descriptor, with the default for a blank one.
bool descriptor_library(const MemberDescriptor& m, std::string* library) {
  if (!libname::library(std::string_view(m.library, sizeof m.library), library)) return false;
  if (library->empty()) *library = libname::kDefaultLibrary;
  return true;
}

bool descriptor_member(const MemberDescriptor& m, std::string* member) {
  // The range is checked before the cast: a negative length would become a huge size_t, and one
  // beyond the array would read past the descriptor.
  if (m.member_length < 1 || m.member_length > static_cast<int16_t>(sizeof m.member)) return false;
  return libname::member(std::string_view(m.member, static_cast<size_t>(m.member_length)), member);
}

bool exists(const std::string& file) {
  struct stat st {};
  // Any stat failure counts as absent, and so does a directory or other non-regular file of that
  // name.
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes what SQLite keeps beside a database file.
void remove_companions(const std::string& file) {
  std::error_code ec;
  // Errors are ignored, since these files are usually not there.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(file + suffix, ec);
}

// Renames a file unless the new name exists (also when it appears meanwhile).
Status rename_no_replace(const std::string& from, const std::string& to) {
  // The kernel tests and renames in one step, so no other process can slip a file in between.
  // EINVAL or ENOSYS means that the flag or the call is not supported, and only then is the link
  // way tried.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return lib_st::member_exists;
  if (errno != EINVAL && errno != ENOSYS) return lib_st::io_failed;
  // A file system without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno == EEXIST ? lib_st::member_exists : lib_st::io_failed;
  // Between link and unlink the file has both names; if unlink fails it keeps both and the caller
  // gets io_failed.
  return ::unlink(from.c_str()) == 0 ? 0 : lib_st::io_failed;
}

// What must hold before a member file is changed as a whole: the library can
// be written and nobody in this process has the file open; an item store is
// settled first, so that no half-done update is carried along.
Status ready_to_change(const MemberDescriptor& m, const std::string& file) {
  std::string library;
  // The result needs no check here: callers pass a file that host_member_file built from the same
  // descriptor, which already accepted the library name.
  descriptor_library(m, &library);
  if (host_library_read_only(library)) return lib_st::not_writable;
  if (!exists(file)) return lib_st::no_member;
  if (itemstore_file_in_use(file)) return lib_st::in_use;
  // Only item stores keep a journal to settle; other members are plain files.
  std::string type(m.type, sizeof m.type);
  // rfind from position 0 matches only at the start, so it is a prefix test.
  return type.rfind("ITEMSTOR", 0) == 0 ? itemstore_settle_file(file) : 0;
}
}  // namespace

Status host_member_descriptor(std::string_view library, std::string_view member, std::string_view type,
                              MemberDescriptor* out) {
  if (!out) return lib_st::bad_request;
  std::string l, m, t;
  // A blank library is accepted and stays blank in the descriptor; descriptor_library puts in the
  // default when it is used. A blank type is refused.
  if (!libname::library(library, &l) || !libname::member(member, &m) || !libname::field(type, 8, &t) ||
      t.empty())
    return lib_st::bad_name;
  *out = MemberDescriptor{};
  pad(l, out->library, sizeof out->library);
  out->member_length = static_cast<int16_t>(m.size());
  pad(m, out->member, sizeof out->member);
  pad(t, out->type, sizeof out->type);
  LibraryInfo info{};
  pad(l, info.name, sizeof info.name);
  // A failed library lookup does not fail the call: the flags stay zero and the descriptor is
  // still good for naming a member.
  if (!failed(xhlinf2(&info))) out->library_flags = info.flags;
  return 0;
}

// Builds the path from the names alone and does not look whether the file exists. On failure it
// returns "" and the reason goes to *status, which may be null.
std::string host_member_file(const MemberDescriptor& m, Status* status) {
  std::string library, member;
  Status s = 0;
  const char* ext = libname::type_extension(std::string_view(m.type, sizeof m.type));
  std::string dir;
  if (!descriptor_library(m, &library) || !descriptor_member(m, &member)) s = lib_st::bad_name;
  else if (!ext) s = lib_st::bad_request;
  else if ((dir = host_library_path(library)).empty()) s = lib_st::no_library;
  if (status) *status = s;
  if (failed(s)) return {};
  return libname::member_file(dir, member, ext);
}

Status xdname2(std::string_view library, std::string_view type, std::vector<std::string>* members) {
  if (!members) return lib_st::bad_request;
  members->clear();
  std::string l;
  if (!libname::library(library, &l)) return lib_st::bad_name;
  if (l.empty()) l = libname::kDefaultLibrary;
  if (const EngineLibrary* engine = host_engine_library(l)) {
    std::string after;
    std::vector<MemberEntry> entries;
    Status s = engine_members(*engine, type, false, 0, &after, &entries);
    // Entries gathered before a failure are handed over too, together with the failing status.
    for (const MemberEntry& e : entries) members->push_back(e.name);
    return s;
  }
  const char* ext = libname::type_extension(type);
  if (!ext) return lib_st::bad_request;
  std::string dir = host_library_path(l);
  if (dir.empty()) return lib_st::no_library;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::string name;
    if (p.extension() != ext || !it->is_regular_file(ec)) continue;
    // Files whose stem breaks the name rule are left out; the others are listed in upper case, as
    // field returns them.
    if (libname::member(p.stem().string(), &name)) members->push_back(name);
  }
  // Directory order is unspecified, and the portioned listing below searches these names with
  // upper_bound, which needs them sorted.
  std::sort(members->begin(), members->end());
  return members->empty() ? lib_st::end : 0;
}

namespace {
// 1960 to 1970 is 3653 days, three of them leap days; 3653 * 86400 = 315619200 seconds.
constexpr double kUnixEpochFrom1960 = 315619200.0;

// A file's last change as a host date-time value (local time).
double modified_value(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;
  struct tm local {};
  localtime_r(&st.st_mtime, &local);
  // tm_gmtoff is the offset in force at the file's own time, daylight saving included. With
  // st_mtime 0 and an offset of 3600 the result is 315622800.
  return double(st.st_mtime) + double(local.tm_gmtoff) + kUnixEpochFrom1960;
}
}  // namespace

// Lists in portions, with *after as the cursor: the last name handed out, or "" to start. For
// members A, B, C and portion 2 the first call gives A and B, sets *after to "B" and returns more;
// the second gives C and returns 0. The directory is read anew on each call.
Status xdname2(std::string_view library, std::string_view type, bool extended, int32_t portion, std::string* after,
               std::vector<MemberEntry>* out) {
  if (!out || !after || portion < 1) return lib_st::bad_request;
  out->clear();
  std::string l;
  // A bad or blank library name falls through to the plain listing, which reports the one and puts
  // in the default for the other.
  if (libname::library(library, &l) && !l.empty())
    if (const EngineLibrary* engine = host_engine_library(l))
      return engine_members(*engine, type, extended, portion, after, out);
  std::vector<std::string> names;
  Status s = xdname2(library, type, &names);
  if (failed(s)) return s;
  // upper_bound finds the first name greater than *after, so the listing goes on at the right
  // place even if that member has been deleted since.
  auto next = after->empty() ? names.begin() : std::upper_bound(names.begin(), names.end(), *after);
  // Nothing left after a cursor is a normal finish, with 0 and no entries; end is kept for a
  // listing that was empty from the start.
  if (next == names.end()) return after->empty() ? lib_st::end : 0;
  MemberDescriptor m{};
  for (; next != names.end() && int32_t(out->size()) < portion; ++next) {
    MemberEntry e;
    e.name = *next;
    // If no descriptor can be made the entry still goes out, with its name alone.
    if (extended && !failed(host_member_descriptor(library, e.name, type, &m))) {
      const std::string file = host_member_file(m);
      std::error_code ec;
      const auto size = fs::file_size(file, ec);
      e.flags = member_flag::extended;
      // A file that vanished since the listing gets 0 for size and time instead of failing the
      // portion.
      e.attributes = {{member_attr::size, ec ? 0.0 : double(size)}, {member_attr::modified, modified_value(file)}};
    }
    out->push_back(std::move(e));
  }
  *after = out->back().name;
  return next == names.end() ? 0 : lib_st::more;
}

// Returns 0 for the same member and 1 for anything else, including null or invalid descriptors.
int32_t xdcomp(const MemberDescriptor* a, const MemberDescriptor* b) {
  if (!a || !b) return 1;
  std::string la, lb, ma, mb, ta, tb;
  if (!descriptor_library(*a, &la) || !descriptor_library(*b, &lb) || !descriptor_member(*a, &ma) ||
      !descriptor_member(*b, &mb) || !libname::field(std::string_view(a->type, 8), 8, &ta) ||
      !libname::field(std::string_view(b->type, 8), 8, &tb))
    return 1;
  if (la == lb && ma == mb && ta == tb) return 0;
  // Two library names may lead to one directory.
  std::string fa = host_member_file(*a), fb = host_member_file(*b);
  std::error_code ec;
  // equivalent also sees one file behind two paths. It gives false on an error, such as a missing
  // file, so the members then count as different.
  return !fa.empty() && (fa == fb || fs::equivalent(fa, fb, ec)) ? 0 : 1;
}

Status xdren2(const MemberDescriptor* from, const MemberDescriptor* to) {
  if (!from || !to) return lib_st::bad_request;
  if (const EngineLibrary* engine = engine_of(*from)) return engine_rename(*engine, *from, *to);
  Status s;
  std::string old_file = host_member_file(*from, &s);
  if (failed(s)) return s;
  // Only the member name is taken from *to; library and type come from *from, so a rename cannot
  // change the type.
  MemberDescriptor target = *to;
  std::memcpy(target.library, from->library, sizeof target.library);
  std::memcpy(target.type, from->type, sizeof target.type);
  std::string new_file = host_member_file(target, &s);
  if (failed(s)) return s;
  std::string a, b;
  // A blank target library means the same one. The source's blank is replaced by the default
  // first, so blank to "WORK" is accepted.
  if (!libname::library(std::string_view(to->library, 8), &b) || !descriptor_library(*from, &a) ||
      (!b.empty() && b != a))
    return lib_st::bad_request;  // no renaming across libraries
  // Names that differ only in case give the same file, which needs no change and is not checked
  // for existence.
  if (old_file == new_file) return 0;
  if (failed(s = ready_to_change(*from, old_file))) return s;
  // This and the next test must come before remove_companions, which would otherwise take the
  // journal away from a live database under the new name.
  if (exists(new_file)) return lib_st::member_exists;
  if (itemstore_file_in_use(new_file)) return lib_st::in_use;
  // A journal left behind under the new name would be taken by SQLite as belonging to the renamed
  // database.
  remove_companions(new_file);
  // A file may have appeared since the test above, so the rename itself refuses to replace as
  // well.
  return rename_no_replace(old_file, new_file);
}

Status xddel2(const MemberDescriptor* member) {
  if (!member) return lib_st::bad_request;
  if (const EngineLibrary* engine = engine_of(*member)) return engine_delete(*engine, *member);
  Status s;
  std::string file = host_member_file(*member, &s);
  if (failed(s)) return s;
  if (failed(s = ready_to_change(*member, file))) return s;
  if (::unlink(file.c_str()) != 0) return lib_st::io_failed;
  // Companions go only once the database file is gone; if unlink fails they stay with it.
  remove_companions(file);
  return 0;
}

Status xdfxst2(const MemberDescriptor* member) {
  if (!member) return lib_st::bad_request;
  if (const EngineLibrary* engine = engine_of(*member)) return engine_exists(*engine, *member);
  Status s;
  std::string file = host_member_file(*member, &s);
  if (failed(s)) return s;
  // Absence is reported as member_absent here, while renaming and deleting report no_member.
  return exists(file) ? 0 : lib_st::member_absent;
}

Status host_member_label(const MemberDescriptor* member, std::string_view label) {
  // The limit counts bytes, and 256 itself is still accepted.
  if (!member || label.size() > 256) return lib_st::bad_request;
  if (const EngineLibrary* engine = engine_of(*member)) return engine_label(*engine, *member, label);
  return lib_st::bad_request;  // the default engine sets a label when it writes the member
}
