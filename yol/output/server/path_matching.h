// yoleqp: whether a selection entry's path applies to an output path.
#pragma once
#include <cstdint>

#include "yol/include/output_paths.h"
#include "yol/include/routing_records.h"

// 1 when the entry (its bottom level) applies to the output path, 0 when not.
// Levels are compared bottom up by name or by label, ignoring case; hidden
// levels are skipped; with compare_counts the levels' counts must be equal. A
// procedure name (16-bit length, text, NUL) lets the bottom level match an
// earlier name of the output in that procedure; with log_flag a match through
// it writes note 320. Changes nothing.
int32_t yoleqp(const OutputPathNode* entry, const OutputPathNode* path, int32_t compare_counts,
               const ProcedureName* procedure, int32_t log_flag);

struct Object;

// Counted selection entries (select only the next n matching outputs) count
// down by one for an output or note along `path`: in every destination's list
// and in the server's overall list. The output manager calls it for its live
// outputs and notes, the document manager for replayed ones.
void yolcsel(Object* server, const OutputPathNode* path, const ProcedureName* procedure);
