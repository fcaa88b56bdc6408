// Box-plot statistics for each group of a numeric column: whisker ends,
// quartiles, median, mean, standard deviation, count and outliers, each
// outlier optionally with a data label. Groups are runs of equal keys.
#pragma once
#include <cstdint>

struct Pool;
struct BoxRequest;

// Delivers up to *count rows (zbox asks for 500): group key (numeric or
// key_length bytes), value and data label (numeric or label_length bytes) into
// the arrays that apply; sets *count. Returns 0, box_end at the end of the
// data, or another status (a failure: zbox stops and returns it).
using BoxReader = int32_t (*)(BoxRequest* request, double* numeric_keys, char* character_keys, double* values,
                              double* numeric_labels, char* character_labels, int64_t* count);
constexpr int32_t box_end = 0x801;
constexpr int32_t box_out_of_memory = 1016;

// Statistic codes of the result rows.
namespace box_code {
constexpr int32_t lower_whisker = 0, q1 = 1, median = 2, q3 = 3, upper_whisker = 4;
constexpr int32_t mean = 5, sd = 6, n = 7, outlier = 8, far_outlier = 9;
}  // namespace box_code

struct BoxRequest {
  BoxReader reader;
  void* context;           // the caller's own
  int32_t extreme;         // whiskers to the minimum and maximum, no outliers
  int32_t labelfar;        // only far outliers carry labels
  int32_t definition;      // percentile definition 1 to 5; another is stored back as 5
  int32_t key_numeric;     // the group key is numeric
  int32_t key_formatted;   // groups are formed on the key's formatted text
  int32_t key_length;      // bytes of a character key; 0 with no group column (one group)
  int32_t format_width;    // width of the formatted key
  int64_t format;          // the key's host format handle
  int32_t label_present;
  int32_t label_numeric;
  int32_t label_length;
  // Results, in the request's pool until zboxtrm.
  int64_t rows;
  double* keys;             // numeric group key of each row
  char* character_keys;     // key_length bytes each
  double* labels;           // numeric label (missing where none)
  char* character_labels;   // label_length bytes (blanks where none)
  int32_t* codes;           // box_code
  double* values;
  Pool* pool;
};

// 0 when done; box_out_of_memory; or a failing reader's status.
int32_t zbox(BoxRequest* request);
// Frees the results.
void zboxtrm(BoxRequest* request);
// The p-th quantile of n ascending values under definition 1 to 5.
double percentile(double p, const double* sorted, int64_t n, int32_t definition);
