// The sort driver: any number of fixed-length records pulled from a caller,
// sorted on their first bytes (byte-comparable keys, compared as unsigned
// bytes) and handed back in order, all through callbacks. Records with equal
// keys keep the order they came in. Up to a memory limit the records are
// sorted in memory; beyond it each full buffer becomes a sorted run in a host
// work file and the runs are merged, so memory stays flat however many
// records come.
#pragma once
#include <cstdint>

struct SortRequest;

namespace sortst {
constexpr int32_t end = 2049;           // the record source has no more records
constexpr int32_t bad_request = -1;     // no source or sink, or a record or key length that cannot be
constexpr int32_t out_of_memory = 1016;
constexpr int32_t work_file = -2;       // a work file could not be written or read
}  // namespace sortst

// The caller's routines. `start` runs first and may set the other callbacks,
// the key length and the record length; `get` fills the next record (or
// answers sortst::end); `put` takes the records back in sorted order; `finish`
// runs last, whatever happened, when given.
using SortStart = int32_t (*)(SortRequest* request);
using SortGet = int32_t (*)(SortRequest* request, uint8_t* record);
using SortPut = int32_t (*)(SortRequest* request, const uint8_t* record);
using SortFinish = int32_t (*)(SortRequest* request);

struct SortRequest {
  SortStart start = nullptr;
  SortFinish finish = nullptr;
  SortGet get = nullptr;
  SortPut put = nullptr;
  int32_t record_length = 0;  // bytes of a record
  int32_t key_length = 0;     // bytes compared, from the record's start (at most record_length)
  int64_t memory_limit = 0;   // bytes of records kept in memory; 0: the default (1 MiB)
  void* context = nullptr;    // the caller's
  int64_t runs_written = 0;   // out: the sorted runs written to work files (0: sorted in memory)
};

// Runs the sort: the first failing status of a callback or of the sort itself,
// else 0. A start failure ends the sort with its status; finish still runs.
int32_t zsort(SortRequest* request);

// Sort keys of doubles: the 8 bytes whose unsigned byte order is the numbers'
// order (-0 as 0), every missing value (any NaN) before every number, the
// missing values among themselves by their bits reversed. `zsort_double`
// gives the number back (-0 as 0). A descending key is an ascending one with
// every byte complemented (`zsort_complement`), which also undoes it.
void zsort_double_key(double value, uint8_t key[8]);
double zsort_double(const uint8_t key[8]);
void zsort_complement(uint8_t* key, int32_t length);
