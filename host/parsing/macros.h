// The global macro symbol table and "&name" substitution. Names are kept in
// upper case, so they match without regard to case. There is one table for the
// whole run: the scopes and modes that callers pass are accepted and do not
// change where a symbol lives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

struct TokenAnchor;

namespace macro {
constexpr size_t kMaxNameLength = 32;
constexpr size_t kMaxValueLength = 65534;
constexpr Status not_found = st::make(0x80280001u);
constexpr Status bad_name = st::make(0x80280002u);
constexpr Status too_long = st::make(0x80280003u);
constexpr Status not_a_number = st::make(0x80280004u);
constexpr Status expansion_too_large = st::make(0x80280005u);
constexpr Status statement_too_long = st::make(0x80280006u);
constexpr Status table_full = st::make(0x80280007u);
// The bound on the symbol table: names and values, and a fixed cost for
// each symbol's keeping, so that many small symbols count too. A run that
// passes it gets an error for the statement, never an exhausted process.
constexpr size_t kSymbolCost = 64;
constexpr size_t kDefaultTableSize = size_t{64} << 20;
// Bounds on one statement, so that a small hostile program cannot take the
// memory of the process: the text of a statement, as written or after its
// references are substituted, and the sum of the values substituted into it.
// Values are not scanned again, so references nest one level deep only and
// the sum bounds all the work substitution does.
constexpr size_t kMaxStatementLength = size_t{32} << 20;
constexpr size_t kMaxExpansion = size_t{16} << 20;
}  // namespace macro

// A valid symbol name: a letter or "_" first, then letters, digits or "_", at
// most 32 characters.
bool macro_name_valid(std::string_view name);
// Sets a symbol; macro::bad_name or macro::too_long when it cannot be set,
// macro::table_full when the table would pass its bound.
Status macro_put(std::string_view name, std::string_view value);
// The bound of the symbol table in bytes (macro::kDefaultTableSize at start).
void host_macros_set_limit(size_t bytes);
size_t host_macros_limit();
// The value of a symbol; false when there is none.
bool macro_get(std::string_view name, std::string* value);
// Forgets every symbol (between runs and tests).
void host_macros_reset();

// A reference that named no symbol: its name (upper case) and where it starts.
struct MacroReference {
  std::string name;
  size_t offset;
};

// Replaces each "&name" (and "&name.", whose period ends the name and goes
// with it) by the symbol's value, in code and in double-quoted strings; text
// in single quotes and in /* */ comments stays as written. A reference to no
// symbol stays as written and is listed in `unresolved`. Values are not
// scanned again, so a value that holds "&" is taken as it stands.
std::string macro_substitute(std::string_view text, std::vector<MacroReference>* unresolved);
// The same into `out`, within the bounds above: macro::expansion_too_large or
// macro::statement_too_long, with `*stopped_at` the offset of the reference
// that passed the bound (`out` is then incomplete).
Status macro_expand(std::string_view text, std::string* out, std::vector<MacroReference>* unresolved,
                    size_t* stopped_at);

// ---- The symbol services by the names the system calls ----
// Sets a symbol (any mode: 70, 71 ...).
Status xjsympc(TokenAnchor* anchor, const char* name, int32_t name_length, const char* value, int32_t value_length,
               int32_t mode);
// Gets a symbol's value: a copy, terminated, to be released with `xjsymfr`.
Status xjsymgc(TokenAnchor* anchor, const char* name, int32_t name_length, char** value, int32_t* value_length,
               int32_t scope);
void xjsymfr(char* value);
// Gets a symbol's value read as a number ('N'); macro::not_a_number when it is none.
Status xjsymgn(TokenAnchor* anchor, const char* name, int32_t name_length, double* value, int32_t type);
