// The host's report service that turns a crossing's position headers and the
// class-level indexes of a row into the row and column values of a report
// table cell. A report-table implementation may install its own; otherwise
// the host's report table answers for the position headers it made
// (report_header_positions), and any other header answers 0x80008001.
#pragma once
#include <cstdint>

#include "host/classes.h"

// headers: `count` position headers (row first when there are two); out: the
// `count` values to fill (the last `count` of row value and column value).
using RptxyzFn = Status (*)(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
                            const int64_t* level_counts, int32_t* out);

Status rptxyz(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
              const int64_t* level_counts, int32_t* out);
// Installs the service (null: none).
void host_set_rptxyz(RptxyzFn fn);
