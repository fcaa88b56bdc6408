// The crossings of one dimension of a report table, in order, as the
// tabulation hands them to whatever walks them.
#pragma once
#include <cstdint>

#include "host/services/report_records.h"

struct CrossingList {
  const Crossing* const* crossings;
  int32_t count;
  int32_t reserved;
};

