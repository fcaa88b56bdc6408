// The instance data of the root destination adapter YOL.ODA, which every
// destination's adapter extends.
#pragma once
#include <cstdint>

#include "yol/include/routing_records.h"
#include "yol/include/yol_object.h"

struct TaskControlBlock;

struct OdaData {
  YolData base;
  int64_t destination_number;  // 507: the id the server gave at connect
  SelectionList* selection;    // 545: owned by the server
  char family_name[33];        // 528, upper case ("MONOSPACE", "HTML")
  char destination_name[65];   // 2752
  int32_t skip_flagged;        // set by subclasses: leave out outputs flagged 427
  Object* interface_object;    // 380: the destination's style
  Object* string_manager;          // 284: kept for subclasses
  TaskControlBlock* task_block;
};
