// "Stat"."Summary", the host's summary-statistics class, made on an open data
// set ({782}). It computes two things:
// - statistics of analysis variables: moment and quantile analyses (1149,
//   1157) of variables (1150, 1162) with their statistics (1153, 1163) sent
//   to an output block (1178, 1180, 1193, 1194), computed by `start_source`
//   (323) in one read of the data set and read back by 1205, 1206 and 1211;
// - the distinct values of a report table's class levels (1167, computed by
//   1203), in order, read back through the functions below.
#pragma once
#include <cstdint>
#include <string>

#include "host/classes/classes.h"

Status stat_summary_setup(ClassRequest* request);

// A class level as a summary knows it (j from 1).
struct SummaryLevel {
  void* name;         // string handle of its data column's name (null when unknown)
  int32_t width;      // bytes of a value: the character length, or 8
  bool character;
  int64_t values;     // distinct values found
};
int32_t summary_level_count(Object* summary);
// The data-set variable (from 1) level j is read from; 0 when there is no level j.
int32_t summary_level_variable(Object* summary, int32_t j);
bool summary_level(Object* summary, int32_t j, SummaryLevel* out);
// The 1-based place of a value among level j's values (in their order); 0
// when it is not one of them. `value` holds `width` bytes as the level has them.
int64_t summary_value_number(Object* summary, int32_t j, const void* value);
// The text of level j's value `number` (from 1): a text as it is, a number in
// the default numeric form. False when there is no such value.
bool summary_value_text(Object* summary, int32_t j, int64_t number, std::string* out);
