// Libraries: a library is a directory known by a short name. The names this
// host knows by itself:
//   WORK     a temporary directory of this run, made on first use and removed by
//            host_libraries_end(); the default library;
//   QUVUSER  the user's own library: setting YOL_USER, by default
//            ~/.local/share/yol/user (made when something is first written there);
//   QUVHELP  the read-only library of shipped templates, styles and tables:
//            setting YOL_HELP.
// Further libraries are assigned by name (host_library_assign), or through a
// library engine (xhlasn2, host/stores/library_engine.h): such a library has no
// directory, and its members are what the engine serves.
//
// Library names are 1 to 8 characters: a letter or "_", then letters, digits or
// "_"; they compare without regard to case. Members are files of the library's
// directory, named by the member (the same rule, up to 32 characters, kept in
// lower case) and its member type:
//   ITEMSTOR  item stores (host/stores/itemstore.h)   <member>.yis
//   CATALOG   catalogs (host/stores/files.h)          <member>.ycat
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/status.h"

namespace lib_st {
constexpr Status end = st::make(0x00000801u);            // note: no further library or member
constexpr Status no_library = st::make(0x8001F8A0u);     // no library of that name is assigned
constexpr Status bad_name = st::make(0x8001F857u);       // not a valid library or member name
constexpr Status member_absent = st::make(0x00403809u);  // note: the member does not exist
constexpr Status no_member = st::make(0x80403809u);      // the member does not exist
constexpr Status member_exists = st::make(0x8040381Bu);  // the target member exists already
constexpr Status not_writable = st::make(0x80403828u);   // the library cannot be written
constexpr Status bad_request = st::make(0x8001F8A3u);    // arguments that make no sense
constexpr Status in_use = st::make(0x8001F8A4u);         // the member is open in this process
constexpr Status io_failed = st::make(0x8001F8A5u);      // the file system refused
constexpr Status more = st::make(0x0001F820u);           // note: a portion of members, more follow
}  // namespace lib_st

// Flags of a library's information.
namespace lib_flag {
constexpr int32_t unusable = 0x10;    // the directory is not set or not there
constexpr int32_t read_only = 0x400;  // nothing may be written to it
}  // namespace lib_flag

// The directory of a library (names compare without regard to case); empty
// when the library is not known or its setting is missing.
std::string host_library_path(std::string_view name);
// True for libraries nothing may be written to.
bool host_library_read_only(std::string_view name);
// Ends the run's libraries: removes WORK and everything in it, forgets the
// assigned libraries.
void host_libraries_end();

// Assigns a library name to a directory (replacing an earlier assignment of the
// name). WORK, QUVUSER and QUVHELP cannot be assigned: lib_st::bad_name.
Status host_library_assign(std::string_view name, std::string_view directory, bool read_only);
void host_library_deassign(std::string_view name);
// Goes up whenever a library is assigned or let go, so that what was read
// through a library name can tell it may now name other files.
uint64_t host_library_generation();

// A library's information. Fill the name (blank-padded; all blanks for the
// default library) and ask xhlinf2.
struct LibraryInfo {
  uint8_t flag;     // bit 0: the information waits for xhlcnf2 (this host never sets it)
  char name[8];     // the library, blank-padded; xhlinf2 fills in the default library's name
  int32_t flags;    // lib_flag
  void* session;    // the caller's, passed through
};

// Fills flags (and the name of a blank library); lib_st::no_library when the
// name is assigned to nothing, lib_st::bad_name when it is no library name.
Status xhlinf2(LibraryInfo* info);
// Confirms the information of xhlinf2: fills it again and clears bit 0 of the
// flag byte; *word, when given, becomes 0.
Status xhlcnf2(int32_t* word, LibraryInfo* info);
// The default library's name, blank-padded to 8 characters.
Status xhldflb(char library[8]);
// The library after info->name (all blanks: the first) in the order WORK,
// QUVUSER, QUVHELP, then the assigned libraries by name; libraries without a
// directory are passed over. lib_st::end after the last.
Status xhlnxt2(LibraryInfo* info);

// Names a member of a library.
struct MemberDescriptor {
  char library[8];        // blank-padded; all blanks: the default library
  int16_t member_length;  // characters used in member
  char member[32];
  char type[8];           // blank-padded member type, e.g. "ITEMSTOR"
  int32_t library_flags;  // the library's lib_flag, when built from its information
};

// Builds a descriptor (library may be empty: the default library).
Status host_member_descriptor(std::string_view library, std::string_view member,
                              std::string_view type, MemberDescriptor* out);
// The file of a member, or "" (with the reason in *status when given) when the
// descriptor names no member file.
std::string host_member_file(const MemberDescriptor& member, Status* status = nullptr);

// The members of a type in a library, by name (upper case): one portion; the
// note lib_st::end when there is none.
Status xdname2(std::string_view library, std::string_view type, std::vector<std::string>* members);
// One member of a portioned listing. With extended information (flags 0x400)
// its attributes as (code, value) pairs: -5 the size in bytes, then -4 the
// time of its last change (a host date-time value).
struct MemberEntry {
  std::string name;
  int32_t flags = 0;
  std::vector<std::pair<int32_t, double>> attributes;
};
namespace member_flag {
constexpr int32_t extended = 0x400;
}
namespace member_attr {
constexpr int32_t size = -5;
constexpr int32_t modified = -4;
}
// The members of a type after *after (empty: from the first), at most
// `portion` of them, with extended information when asked; *after becomes the
// last member given. lib_st::more when members remain after the portion,
// lib_st::end when there were none, else 0.
Status xdname2(std::string_view library, std::string_view type, bool extended, int32_t portion, std::string* after,
               std::vector<MemberEntry>* out);
// 0 when both descriptors name the same member file, else 1.
int32_t xdcomp(const MemberDescriptor* a, const MemberDescriptor* b);
// Renames a member within its library (the target's library must be the same).
Status xdren2(const MemberDescriptor* from, const MemberDescriptor* to);
// Deletes a member.
Status xddel2(const MemberDescriptor* member);
// 0 when the member exists, the note lib_st::member_absent when it does not.
Status xdfxst2(const MemberDescriptor* member);
// Sets a member's label (at most 256 bytes). Only a library served by an
// engine (host/stores/library_engine.h) takes it; the default engine sets a data
// set's label when it writes the data set (lib_st::bad_request here).
Status host_member_label(const MemberDescriptor* member, std::string_view label);
