// Texts of the host's spelled-out number formats.
#pragma once
#include <string>

// ROMAN: the whole part of a value of 1 or more in upper-case roman
// numerals, thousands as repeated "M"; "" (no text) below 1 or from 1e6 on.
std::string roman_text(double value);
// WORDS: a number in English words, lower case, its hundredths as
// "and ... hundredths" ("one hundred two and fifty hundredths"), "minus" before
// a negative one; "" for values of a thousand trillion or more.
std::string words_text(double value);
