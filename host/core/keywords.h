// The keyword table of the template languages (host/core/keywords.def): keyword ->
// attribute id for the compiler, id -> keyword for listings. Keywords compare
// without regard to case; a trailing "$" is part of no keyword here.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

struct KeywordName {
  const char* keyword;
  int32_t id;
};

// The id a keyword names, 0 when it names none (declared in host/classes/classes.h too).
int32_t wobseli(std::string_view keyword);
// The keyword of an id (its first in the table), null when none names it.
const char* keyword_name(int32_t id);
// The whole table, sorted by keyword (for tests and grammars).
std::span<const KeywordName> keyword_names();

// The class of a DEFINE class word (any case): its index in the class-word
// table from 1, or 0 when the word names no template class; `cls` gets the
// class name to make in package "template".
int32_t template_class_word(std::string_view word, std::string_view* cls = nullptr);
// The class name of a class word's number (from 1); false when out of range.
bool template_class_at(int32_t number, std::string_view* cls);
