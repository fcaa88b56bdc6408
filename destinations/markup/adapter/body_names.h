// The names of a markup destination's body files. A body name whose base
// ends in the word "quvhtml" or "quvxml" (the whole base, or after a
// character that is no letter, digit or underscore) is numbered across the
// session, so that one program's bodies of that name do not overwrite each
// other: quvxml.xml, quvxml1.xml, quvxml2.xml ... A name that carries its own
// number N moves the counter past N, so no later unnumbered body takes N
// again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct BodyName {
  std::string base;     // the name up to its trailing number
  int64_t number = -1;  // the number to write, -1 for none
  std::string rest;     // the extension part
  bool session_numbered = false;
};

// kind 0: a file name ("." and "/" end the base); 1: a URL ("\" too).
// `counter` is the session's body-file counter, moved as the numbering says.
BodyName break_name(int32_t kind, std::string_view name, int32_t* counter);
// Base, number (when there is one) and extension.
std::string rebuilt_name(const BodyName& name);
// Whether a base ends in one of the numbered words as a whole.
bool ends_in_numbered_word(std::string_view base);
