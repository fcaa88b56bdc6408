// The preference table that every session copies at its start: one row per
// destination preference, named by a message of table 580.
#pragma once
#include <cstdint>

struct PreferenceTemplate {
  uint64_t flag;
  int32_t message;
  int32_t attribute;
};

constexpr int32_t kPreferenceTable = 580;
extern const PreferenceTemplate kPreferenceTemplate[29];
