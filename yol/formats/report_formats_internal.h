// The instance data of FORMAT.QUVREPORT and the methods its two files share.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/formats/format_control.h"

struct ReportData {
  int16_t written_length;
  char written[32];  // the name the format is written under (set by is_duplicate)
};

inline ReportData* report_data(Object* self, const ClassRecord* context) {
  return static_cast<ReportData*>(format_level_data(self, context));
}

Status report_is_duplicate(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*);
