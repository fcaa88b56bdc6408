// The characters a markup document replaces in the text it writes, and their
// replacements, from the tagset's settings: the MAP characters with the MAPSUB
// segments (the first character of MAPSUB separates them), then the host's
// internal copyright (0x01), registered (0x02) and trademark (0x04)
// characters with the tagset's texts for them, then, when asked for and the
// tagset has one, the blank with its NOBREAKSPACE text. Replacements are kept
// whole, however long. An internal character the tagset has no text for is
// left as it is, so that a value keeps the byte wherever the format can hold
// it (a CSV file) and the format's own byte rule writes it elsewhere.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

struct TagsetCharTexts {
  std::string_view map;
  std::string_view mapsub;
  std::string_view copyright;
  std::string_view registered;
  std::string_view trademark;
  std::string_view space;  // NOBREAKSPACE
};

struct SpecialCharSet {
  std::string chars;                      // one byte per special character
  std::vector<std::string> replacements;  // one per character, in the same order
};

// Fills `out`. MAPSUB segments beyond the MAP characters are ignored; fewer
// segments than MAP characters log message 515 and answer st::reported.
Status special_char_set(const TagsetCharTexts& texts, bool with_blank, SpecialCharSet* out);
