// The report service slot (see report_service.h).
#include "host/report_service.h"

#include "host/report_classes.h"

namespace {
// The static is returned by reference, so the setter can assign through the call; it stays null
// until a service is installed.
RptxyzFn& installed() {
  static RptxyzFn fn = nullptr;
  return fn;
}
}  // namespace

Status rptxyz(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
              const int64_t* level_counts, int32_t* out) {
  // Read once, so the null test and the call use the same pointer.
  RptxyzFn fn = installed();
  return fn ? fn(headers, count, flag, level_indexes, level_counts, out)
            : report_header_positions(headers, count, flag, level_indexes, level_counts, out);
}

void host_set_rptxyz(RptxyzFn fn) { installed() = fn; }
