// Font sizes given as a bare number from 1 to 7 (the old HTML sizes) become
// CSS size words in a resolved environment, so that what a document writes
// does not depend on the form the style used. The markup and HTML
// environments both apply it after the text-output level's resolution.
#pragma once
#include <string_view>

struct EnvironmentData;

// The word of a size 1 to 7 ("xx-small" ... "xx-large"); amounts outside
// are taken as 1 or 7, fractions cut.
std::string_view genio_size_word(double amount);

// After the inherited resolution: the first slot copied as specified; an
// unset font size marked a text (what the resolution left stays); a bare
// amount (no unit, not missing) made its word when the environment's
// generic switch (item 2342) or text switch (item 1879) is set. Any other
// font size stays as the resolution made it.
void genio_font_size_words(EnvironmentData* e, bool generic_switch, bool text_switch);
