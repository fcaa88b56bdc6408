// What every writer of RTF reckons alike, whichever destination writes the
// file: style lengths in twips and the words of a font-table entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/attribute.h"

// A length given in a style in whole twips, the nearest whole twip (halves
// upward): a size record, a number of device units or a double; `fallback`
// when nothing is given or it is a share of something else.
int32_t rtf_twips(const AttributeItem& given, int32_t fallback);
int32_t rtf_round_twips(double value, int32_t unit, int32_t fallback);

// The family word ("\fswiss\fprq2" ...) a word processor picks a substitute
// font by, from a family list or a face name in any case.
std::string_view rtf_family_word(std::string_view family);

// A face name without what would end a font-table entry or its group, and
// without surrounding blanks.
std::string rtf_clean_face(std::string_view name);
