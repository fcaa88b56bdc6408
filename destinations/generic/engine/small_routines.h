// Small routines of the formatting engine: a font family name to a standard
// family number, remembering visited results directories, appending one
// character to a formatted string, and the hexadecimal pointer encoding.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/gen_string.h"

struct Pool;

// The standard family of a name (1 times ... 10 zapf dingbats; -2 arial or
// "helv"; -1 none). With `five` only the first five characters are compared
// (four for "helv"), and the name must have at least five.
int32_t get_fam(const char* name, int32_t length, int32_t five);

// Directories already visited, a tree of their identifiers.
struct VisitedNode {
  int32_t directory;
  VisitedNode* less;
  VisitedNode* more;
};
struct VisitedDirs {
  VisitedNode* root;
};
// 1 when the directory was visited; 0 when it is recorded now (or no pool was
// given); 0x8012213F when the record cannot be allocated.
int32_t have_visited_dir(int32_t directory, Pool* pool, VisitedDirs* tree);

// Appends one character (a code of the host's symbol code page) in the
// session's encoding, verbatim.
Status append_gstr_ascii(void* unused, GenString* s, int32_t code, Pool* pool);

// The 16 upper-case hexadecimal characters of a value and back.
uint64_t getEncodedPtr(const char* digits);
char* setEncodedPtr(char* buffer, uint64_t value);
