// YOL.EXP_OP, the expression-operator data source: evaluates one level of a
// statistical graph template's function terms (FuncInfo records) over a
// stored table of the graph document into a new stored table, level by
// level (start_source, level_pass.cpp). Its operators (operators.h) read the
// source through the object's reader and describe their result columns by
// the stages' slots; the row loop writes them.
#pragma once
#include <cstdint>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/itemstore.h"
#include "yol/include/data_records.h"
#include "yol/include/graph_terms.h"
#include "yol/include/yol_object.h"

struct Pool;
class SourceSpool;

struct ExpOpData {
  YolData yol;
  // The reader's `next` and the data class's `put`, found once.
  Callable* next_fn;
  ClassRecord* next_context;
  Callable* put_fn;
  ClassRecord* put_context;
  Object* reader;             // a table helper on the current source
  IsHandle source_store;      // the source output's stored table (its 2414)
  Object* source_output;      // the source output object
  void* source_dir;           // its directory entry (an output path node of the document)
  Object* source_data;        // its data object
  ColumnRecord* source_columns;
  int64_t delivered;          // rows read since the last attach or rewind
  SourceSpool* spool;         // the source's rows kept from its first whole pass (may be null)
  SourceSpool* ahead;         // the rows a sort writes, kept as the next source's (may be null)
  int64_t source_rows;
  int32_t source_column_count;
  int32_t next_result_column;  // of the result data object, from 1
  FuncInfo* current;           // the term whose sort runs
  OperatorStage* first_stage;
  OperatorStage* last_stage;
  Pool* pool;                  // everything of one level
  Object* result;              // the result data object
  int64_t result_rows;
  uint8_t* row;                // the first result column's value (put_records' row buffer)
  int32_t first_width;         // its width
  Object* strings;
  Object* scope;               // the variable scope: a copy of the source's variable table
  Object* document;            // the graph document's manager
};

ExpOpData* exp_op_data(Object* self);

// The reader's next row: into its columns' value buffers, or (`to`) at an
// address; answers `next`'s status.
Status xop_next_row(ExpOpData* d, void* to = nullptr);
// The reader attached to every source column (null `numbers`) or to the
// columns numbered (from 1); rows delivered start over.
Status xop_attach(ExpOpData* d, const std::vector<int32_t>* numbers = nullptr);
// The result data object's put, called directly.
Status xop_put(ExpOpData* d);

// 323: the level pass.
Status xop_start_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
