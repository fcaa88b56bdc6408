// Word lists of the preference services: message texts of table 580 matched
// against registry values, and the message that reports a value not accepted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/stores/registry.h"

// The text of a message of table 580 ("" when the catalog has none).
std::string_view preference_word(int32_t message);
// The index of the first word equal to the text (case ignored, trailing blanks
// of the text ignored), or -1.
int32_t match_preference_word(std::string_view text, const int32_t* words, int32_t count);
// The words' texts joined by ", ".
std::string preference_word_list(const int32_t* words, int32_t count);
// The key's full path, as the registry reports it.
std::string preference_key_path(RegKey key);
// Logs message 659: the value of `name` in `key` is not one of `accepted`.
void log_invalid_preference(RegKey key, std::string_view name, std::string_view value, const std::string& accepted);
