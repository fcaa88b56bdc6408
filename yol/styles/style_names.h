// The names of all styles in any template store the session can reach, on
// the template-store path or not: every item store of every assigned library
// is looked at, and the entries of the folder "\Styles" of each one that is a
// template store are gathered, each name once.
#pragma once
#include <cstdint>

#include "host/core/status.h"
#include "host/core/tasks.h"

// One name of the result: its length and a zero-terminated copy.
struct StyleName {
  int16_t length;
  const char* name;
};
static_assert(sizeof(StyleName) == 16);

// Lists the style names into an array (null when there is none) and its count.
// The array and the names come from the task's pool (context null: the current
// task) and are the caller's. Answers the status of the last store or folder
// opened (a template store without a "\Styles" folder counts as opened), or the
// status of the name collection's methods; 0x80000803 when memory runs out.
Status yoltyl(TaskContext* context, StyleName** names, int32_t* count);
