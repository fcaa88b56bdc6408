// The name rules of libraries and their members, shared by the library services,
// the item store and catalog files: a letter or "_", then letters, digits or
// "_"; libraries up to 8 characters, members up to 32; compared in upper case.
#pragma once
#include <string>
#include <string_view>

namespace libname {
inline constexpr const char* kDefaultLibrary = "WORK";
inline constexpr size_t kLibraryLength = 8;
inline constexpr size_t kMemberLength = 32;

// A blank-padded or plain field: trailing blanks and zero bytes dropped, the rest
// upper-cased into *out; false when it breaks the rule or is longer than limit.
// An all-blank field gives "" (true).
bool field(std::string_view text, size_t limit, std::string* out);
inline bool library(std::string_view text, std::string* out) { return field(text, kLibraryLength, out); }
// A member name: as field, and not empty.
bool member(std::string_view text, std::string* out);
// The file name ending of a member type ("ITEMSTOR" gives ".yis"), or nullptr.
const char* type_extension(std::string_view type);
// The file of a member: the library's directory (made canonical, so that one
// file has one name however its library is reached), the member in lower case
// and the ending.
std::string member_file(const std::string& directory, const std::string& member, const char* extension);
}  // namespace libname
