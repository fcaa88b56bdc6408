// The report service slot (see report_service.h).
#include "host/services/report_service.h"

namespace {
// Function-local static that starts null; the returned reference lets host_set_rptxyz replace the
// pointer in place.
RptxyzFn& installed() {
  static RptxyzFn fn = nullptr;
  return fn;
}
RptxyzFn& fallback() {
  static RptxyzFn fn = nullptr;
  return fn;
}
constexpr uint32_t kNotAHeader = 0x80008001u;
}  // namespace

Status rptxyz(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
              const int64_t* level_counts, int32_t* out) {
  // Chosen anew on each call, so installing null hands later calls back to the fallback.
  RptxyzFn fn = installed() ? installed() : fallback();
  return fn ? fn(headers, count, flag, level_indexes, level_counts, out) : st::make(kNotAHeader);
}

void host_set_rptxyz(RptxyzFn fn) { installed() = fn; }

void host_set_rptxyz_fallback(RptxyzFn fn) { fallback() = fn; }
