// Library engines: a library is read through an engine. The default engine
// is the host's own (directories of SQLite data sets, host/stores/datasets.h); a
// library assigned with xhlasn2 and another engine name is served by a
// loadable module of that name, whose entry fills an EngineVector. The host's
// library, member and data-set calls (xhlinf2, xdname2, xdfxst2, xddel2,
// xdren2, host_member_label, xoopen and the reading calls) then go through the
// library's engine.
//
// Loading: the host loads the module named by the engine (lower case, blanks
// dropped) and calls its entry with engine_flag::load and an EngineRequest in
// place of the class request; the entry answers the engine block (a 4-byte
// tag first, the vector 8 bytes in) and the engine's capability values. An
// engine is loaded once and ended (yheterm) by host_engines_end.
//
// Every record below belongs to this interface (host and engine); the engine
// keeps its own blocks behind the `void*` words it hands out.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

namespace engine_flag {
constexpr int32_t load = 3;            // the module entry's flag that loads an engine
constexpr int32_t read_only = 0x1000;  // xhlasn2 / yhelasg: the library is read only
constexpr int32_t assigned = 0x20;     // yhelasg sets it in the flags word
constexpr int32_t extended = 0x400;    // ydedopn: extended member information wanted
}  // namespace engine_flag

namespace eng_st {
constexpr Status end = st::make(0x00000801u);               // no further member or row
constexpr Status shared_directory = st::make(0x00003804u);  // warning: another library holds the directory
constexpr Status not_assigned = st::make(0x80403806u);      // library not assigned, or member not open
constexpr Status no_directory = st::make(0x80403808u);      // not a directory, or the store failed
constexpr Status no_member = st::make(0x80403809u);         // member missing or not readable
constexpr Status member_absent = st::make(0x00403809u);     // note: missing or not of type DATA
constexpr Status bad_physical = st::make(0x80403814u);      // physical name not "\lib.member\path"
constexpr Status other_store = st::make(0x80403819u);       // the named store is of another kind
constexpr Status no_variable = st::make(0x8001F82Du);
constexpr Status bad_mode = st::make(0x8002103Cu);      // unsupported access or position mode
constexpr Status bad_type = st::make(0x8000802Au);      // a column of an unsupported type
constexpr Status bad_code = st::make(0x8000080Bu);      // unsupported information code
constexpr Status bad_option = st::make(0x80003817u);    // a data-set option's value is bad
constexpr Status not_engine = st::make(0x00003818u);    // note: the option is the host's
constexpr Status no_engine = st::make(0x8012200Eu);     // yheterm without a block
constexpr Status not_writable = st::make(0x80403828u);  // rows are never written through the engine
constexpr Status no_module = st::make(0x80403830u);     // the engine's module cannot be loaded
}  // namespace eng_st

// yhelasg.
struct EngineAssign {
  char libref[8];        // blank-padded
  const char* physical;  // the physical name
  int32_t physical_length;
  int32_t flags;      // in: engine_flag::read_only; out: engine_flag::assigned added
  void* library;      // out: the engine's library word
  char other[8];      // out with eng_st::shared_directory: the library that holds it already
};

// yhelins: three pairs of heading and value.
struct EngineLibraryInfo {
  std::string heading[3];
  std::string value[3];
};

// A member name of a library: upper-case name and member type, blank-padded.
struct EngineMemberName {
  char name[32];
  int16_t length;
  char type[8];
};

// ydedrd: one member of the directory.
struct EngineDirEntry {
  EngineMemberName member;
  double size = 0;      // extended information: code -5
  double modified = 0;  // extended information: code -4, a host date-time
  char label[256];      // blank-padded
};

// yoeopen.
struct EngineOpen {
  EngineMemberName member;
  void* options = nullptr;  // the record yoepars made, or none
  void* handle = nullptr;   // out: the engine's member word
  int32_t variables = 0;    // out
  std::string label;        // out, at most 256 bytes
  double rows = 0;          // out: the row count
};

// One variable of an open member, as yveprjl offers it.
struct EngineVariable {
  int32_t number;  // 1 for the first
  int8_t type;     // 1 numeric (8 bytes), 2 character
  int32_t offset;  // in the row buffer
  int32_t length;
  char name[33];
  int16_t name_length;
  std::string label;
  std::string format;  // name only, "$" first for a character format; empty for none
  int16_t width;
  int16_t decimals;
};
// The host's selection callback: non-zero keeps the variable.
using EngineSelectFn = int32_t (*)(void* context, const EngineVariable* variable);

// yoeinfo: in and out values by code.
namespace engine_info {
constexpr int32_t description = 1;
constexpr int32_t created = 6;
constexpr int32_t modified = 7;
constexpr int32_t zero = 17;
constexpr int32_t set_label = 22;
constexpr int32_t read_word = 26;
constexpr int32_t write_word = 27;
constexpr int32_t nothing = 44;
constexpr int32_t short_value = 68;
constexpr int32_t nothing_more = 75;
}  // namespace engine_info
struct EngineInfo {
  int64_t value = 0;     // 17, 26/27 (the word; 26/27 take its index in `index`), 68
  int32_t index = 0;     // 26/27: which of the two host words
  double number = 0;     // 6, 7
  std::string_view text; // 22: the new label
  std::string description;  // 1: "LIB.MEMBER  DATA  label"
};

// yoeinfs: the member information texts.
struct EngineInfoTexts {
  std::string heading;
  std::string value;
};

// yoepars: one data-set option, "NAME" or "NAME=value".
struct EngineOption {
  std::string_view name;
  bool has_value = false;
  std::string_view value;
  void** record = nullptr;  // in/out: the option record of this open
  std::string substitution; // out with eng_st::bad_option: the option's name
};

// The engine vector, in the host's order.
struct EngineVector {
  Status (*yheterm)(void* block);
  Status (*yhelasg)(void* block, EngineAssign* request);
  Status (*yheldas)(void* library);
  Status (*yhelins)(void* library, EngineLibraryInfo* out);
  Status (*yhelinr)(void* library, EngineLibraryInfo* info);
  Status (*yhelxsp)(void* library);
  Status (*yhelock)(void* library, int32_t mode);
  Status (*ydedopn)(void* library, int32_t flags, void** directory);
  Status (*ydedrd)(void* directory, EngineDirEntry* entry);
  Status (*ydedcls)(void* directory);
  Status (*ydexist)(void* library, const EngineMemberName* member);
  Status (*ydedel)(void* library, const EngineMemberName* member);
  Status (*ydernm)(void* library, const EngineMemberName* member, const EngineMemberName* to);
  Status (*yoeopen)(void* library, EngineOpen* request);
  Status (*yoeclos)(void* member);
  Status (*yoeinfo)(void* member, int32_t code, EngineInfo* io);
  Status (*yoeinfs)(void* member, EngineInfoTexts* out);
  Status (*yoeinfr)(void* member, EngineInfoTexts* texts);
  Status (*yoeropn)(void* member);
  Status (*yveprjl)(void* member, EngineSelectFn select, void* context);
  Status (*yvefind)(void* member, const char* name, int32_t length, int32_t* number);
  Status (*yveprjd)(void* member);
  Status (*yveprje)(void* member, int32_t* row_length);
  Status (*yvenamf)(void* member);
  Status (*yoepnt)(void* member, int32_t mode);
  Status (*yoeget)(void* member, int32_t code, const uint8_t** row);
  Status (*yoenote)(void* member, int64_t* position);
  Status (*yoepars)(void* block, EngineOption* option);
  Status (*yoepfr)(void* record);
};

// yoeget request codes and yoepnt modes.
namespace engine_get {
constexpr int32_t first = 1;
constexpr int32_t current = 7;
constexpr int32_t next = 9;
constexpr int32_t next_too = 11;
constexpr int32_t rewind = 1;  // yoepnt
}  // namespace engine_get

// What the engine's entry answers the host.
struct EngineRequest {
  Status status = 0;
  void* block = nullptr;                  // the engine block
  const EngineVector* vector = nullptr;   // 8 bytes into the block
  const int16_t* attributes = nullptr;    // the capability values (44 of them)
};

// A library served by an engine.
struct EngineLibrary {
  const EngineVector* vector = nullptr;
  void* block = nullptr;
  void* library = nullptr;  // the engine's library word
  bool read_only = false;
  std::string engine;       // upper case
  std::string physical;
};

// ---- The registry of engine libraries (kept with the libraries) ----
// The engine library of a name, or null for a library of the default engine.
const EngineLibrary* host_engine_library(std::string_view name);
// Enters or replaces one; forgets one (nothing is called in the engine).
void host_engine_library_set(std::string_view name, const EngineLibrary& library);
void host_engine_library_forget(std::string_view name);
// The engine library after `name` by name ("" for the first), or "".
std::string host_engine_library_after(std::string_view name);
// A loaded engine by its upper-case name, or null; keeps a loaded one.
const EngineRequest* host_engine_loaded(std::string_view engine);
void host_engine_keep(std::string_view engine, const EngineRequest& loaded);

// ---- Assigning (loads the engine module) ----
// Assigns libref through an engine: engine name (8 characters, blank-padded),
// the physical name and flags (engine_flag::read_only). The engine's status
// is answered (eng_st::shared_directory is a warning: the library is
// assigned); *other receives the library that shares the directory then.
Status xhlasn2(std::string_view libref, std::string_view engine, std::string_view physical, int32_t flags,
               std::string* other = nullptr);
// Deassigns a library of any engine.
Status xhldas2(std::string_view libref);
// Ends every engine library and engine (host_libraries_end calls it).
void host_engines_end();
// The library information pairs of an engine library (yhelins / yhelinr).
Status host_engine_library_info(std::string_view libref, EngineLibraryInfo* out);
