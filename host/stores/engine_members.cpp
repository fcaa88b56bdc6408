// Library members through an engine: listing walks the engine's directory,
// existence, deletion and renaming ask its member-name entries, a label is
// set on the member opened for it.
#include "host/stores/engine_members.h"

#include <algorithm>
#include <cstring>

#include "host/stores/library_names.h"

namespace {
// Only trailing blanks go; text that is all blanks becomes empty.
std::string member_trimmed(const char* text, size_t size) {
  std::string out(text, size);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// An empty type means no restriction and is accepted like DATA.
bool engine_data_type(std::string_view type) {
  std::string t;
  return libname::field(type, 8, &t) && (t.empty() || t == "DATA");
}

// Reads the whole directory: the members after *after, up to `portion`.
Status engine_read_directory(const EngineLibrary& library, void* dir, bool extended, int32_t portion, std::string* after,
                      std::vector<MemberEntry>* out) {
  EngineDirEntry e{};
  Status s = 0;
  // The end status is tested apart from failure, and the last line turns it into 0 for the caller.
  while (!failed(s = library.vector->ydedrd(dir, &e)) && s != eng_st::end) {
    MemberEntry m;
    // The clamp comes before the cast because a negative length would turn into a huge size_t.
    m.name = member_trimmed(e.member.name, size_t(std::clamp<int16_t>(e.member.length, 0, 32)));
    // Resuming by name relies on the engine listing names in ascending order: one that came later
    // but sorted before *after would be skipped.
    if (!after->empty() && m.name <= *after) continue;
    // Tested only once a further member is in hand, so "more" is never answered for an exact fit.
    // With portion 2 and members A, B, C, the answer is A, B and "more"; with just A and B it is
    // 0.
    if (portion > 0 && int32_t(out->size()) == portion) return lib_st::more;
    if (extended) {
      m.flags = member_flag::extended;
      m.attributes = {{member_attr::size, e.size}, {member_attr::modified, e.modified}};
    }
    out->push_back(std::move(m));
  }
  return failed(s) ? s : 0;
}
}  // namespace

// Null also covers a library field that is blank or does not hold a valid name.
const EngineLibrary* engine_of(const MemberDescriptor& member) {
  std::string library;
  if (!libname::library(std::string_view(member.library, sizeof member.library), &library) || library.empty())
    return nullptr;
  return host_engine_library(library);
}

// A name that fails the check is reported through length 0 with the text left blank; callers must
// test the length before handing it to the engine.
EngineMemberName engine_member_name(const MemberDescriptor& member) {
  EngineMemberName name{};
  std::memset(name.name, ' ', sizeof name.name);
  std::string m;
  const int16_t length = std::clamp<int16_t>(member.member_length, 0, 32);
  if (libname::member(std::string_view(member.member, size_t(length)), &m)) {
    std::memcpy(name.name, m.data(), m.size());
    name.length = static_cast<int16_t>(m.size());
  }
  std::memcpy(name.type, member.type, sizeof name.type);
  return name;
}

// For a listing in portions, the caller passes the same *after again while the status is "more";
// it is moved to the last name returned.
Status engine_members(const EngineLibrary& library, std::string_view type, bool extended, int32_t portion,
                      std::string* after, std::vector<MemberEntry>* out) {
  out->clear();
  if (!engine_data_type(type)) return lib_st::end;  // an engine's members are data sets only
  void* dir = nullptr;
  Status s = library.vector->ydedopn(library.library, extended ? engine_flag::extended : 0, &dir);
  if (failed(s)) return s;
  s = engine_read_directory(library, dir, extended, portion, after, out);
  // Closed before the read's status is looked at, so a failed read does not leave the directory
  // open.
  library.vector->ydedcls(dir);
  if (failed(s)) return s;
  // Nothing found is "end" only for a listing from the start. When resuming it is 0 with an empty
  // list, and *after keeps its value.
  if (out->empty()) return after->empty() ? lib_st::end : 0;
  *after = out->back().name;
  return s;
}

Status engine_exists(const EngineLibrary& library, const MemberDescriptor& member) {
  const EngineMemberName name = engine_member_name(member);
  if (name.length == 0) return lib_st::bad_name;
  Status s = library.vector->ydexist(library.library, &name);
  // The engine's own "absent" status is translated into the one library callers test for; others
  // pass unchanged.
  return s == eng_st::member_absent ? lib_st::member_absent : s;
}

Status engine_delete(const EngineLibrary& library, const MemberDescriptor& member) {
  const EngineMemberName name = engine_member_name(member);
  if (name.length == 0) return lib_st::bad_name;
  return library.vector->ydedel(library.library, &name);
}

Status engine_rename(const EngineLibrary& library, const MemberDescriptor& from, const MemberDescriptor& to) {
  const EngineMemberName a = engine_member_name(from), b = engine_member_name(to);
  // Both names are checked before the engine is asked, so a bad target name leaves the member
  // untouched.
  if (a.length == 0 || b.length == 0) return lib_st::bad_name;
  return library.vector->ydernm(library.library, &a, &b);
}

Status engine_label(const EngineLibrary& library, const MemberDescriptor& member, std::string_view label) {
  EngineOpen open;
  open.member = engine_member_name(member);
  if (open.member.length == 0) return lib_st::bad_name;
  Status s = library.vector->yoeopen(library.library, &open);
  if (failed(s)) return s;
  EngineInfo info;
  info.text = label;
  s = library.vector->yoeinfo(open.handle, engine_info::set_label, &info);
  // Closed whether or not the label was set. The first failure wins: a close status is answered
  // only when setting the label succeeded.
  const Status closed = library.vector->yoeclos(open.handle);
  return failed(s) ? s : closed;
}
