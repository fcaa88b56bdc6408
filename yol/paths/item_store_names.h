// Small services for names shared by the modules: a file name split around its
// number, the spelling of dotted template names, wildcard matching, deleting
// an object on a failure path, deleting and renaming item stores, and the
// default template-store path.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/status.h"

// The member of an object's item-store directory that names its package and
// class.
inline constexpr char kTypeMember[] = "_type_";

// Splits a name (leading and trailing blanks dropped; a negative length counts
// as its magnitude) around the last run of digits of its base: kind 0 the base
// name of a file name with the separators "." and "/", kind 1 also with "\",
// kind 3 the first level of a dotted name, any other kind the whole name. The
// number is the value of at most the last 15 digits (-1 without digits); the
// prefix runs from the name's start to those digits, the suffix from after
// them to the end. Without digits the prefix ends with the base and the suffix
// is the rest. Each out may be null. Always 0.
Status yolext(int32_t kind, const char* name, int32_t length, int64_t* number, const char** prefix,
              int32_t* prefix_length, const char** suffix, int32_t* suffix_length);

// Normalises the spelling of a dotted name in place, level by level: a level
// of the name dictionary takes its spelling; a level that mixes upper- and
// lower-case letters stays; any other level that starts with a letter gets
// that letter upper-cased and the rest lower-cased. With the flag every "\"
// then becomes ".". Answers the name.
char* yolnorm(char* name, int32_t length, int32_t flag);

// 1 when the text matches the pattern ("*" any run, "?" one character, other
// characters ignoring case), else 0.
int32_t yolwcrd(const char* pattern, int32_t pattern_length, const char* text, int32_t text_length);

// Deletes the object (its class's delete) and answers the status given.
Status yolkill(Object* object, Status status);

// Deletes the item store LIBRARY.MEMBER.
Status yoldels(const char* path, int32_t length);

// Renames the item store old (LIBRARY.MEMBER) to the member of the new name
// (LIBRARY.MEMBER or MEMBER) in the old one's library.
Status yolrens(const char* old_name, int32_t old_length, const char* new_name, int32_t new_length);

// Gives a template-store path manager the default path: QUVUSER.TEMPLAT for
// update, then QUVHELP.TMPLMST for reading. The status of its `add`.
Status yolsitm(Object* path_manager);
