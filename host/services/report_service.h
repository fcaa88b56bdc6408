// The host's report service that turns a crossing's position headers and the
// class-level indexes of a row into the row and column values of a report
// table cell. A report-table implementation may install its own; otherwise
// the fallback answers (the report table that made the position headers
// sets it when its classes are installed), and with none every header
// answers 0x80008001.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"

// headers: `count` position headers (row first when there are two); out: the
// `count` values to fill (the last `count` of row value and column value).
using RptxyzFn = Status (*)(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
                            const int64_t* level_counts, int32_t* out);

Status rptxyz(Object* const* headers, int32_t count, int32_t flag, const int64_t* level_indexes,
              const int64_t* level_counts, int32_t* out);
// Installs the service (null: none).
void host_set_rptxyz(RptxyzFn fn);
// Sets the fallback, which answers while no service is installed.
void host_set_rptxyz_fallback(RptxyzFn fn);
