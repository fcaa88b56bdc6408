// Storing a data object's rows as a table of the session's graph document,
// as the graph road and the expression operator both do: a directory entry
// below the document's current directory, a table output stored on it (its
// template "Base.Document.Table"), a table helper writing the rows the data
// object puts below it, the entry's path closed. The stored table is read
// back by its path text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "yol/include/string_manager.h"

struct Pool;

struct GraphTableSpec {
  Object* document = nullptr;       // the graph document's manager
  ClassRecord* output_class = nullptr;  // YOL.OUTPUT
  Pool* pool = nullptr;             // the table output and its helper live here
  Object* strings = nullptr;
  std::string_view directory;       // the document's current directory, a path text
  StringHandle name = nullptr;      // the entry's and the output's
  StringHandle label = nullptr;
  // Further items describing the table output (after its data object, name,
  // label and template), such as its dynamic-variable table.
  std::vector<AttributeItem> described;
};

// A string-handle item, and a record item (a directory entry or path record
// passed by address): the items the store and the road build their calls of.
AttributeItem graph_handle_item(int16_t id, StringHandle h);
AttributeItem graph_record_item(void* record);

// An output object made by no manager, in `pool`, described by `described`
// (item 0 a placeholder).
Status graph_new_output(ClassRecord* output_class, Pool* pool, Object* strings, AttributeItem* described,
                        uint16_t count, Object** out);

// Stores the rows `put_rows` puts into `data` (a laid-out data object) as a
// new table; `stored` gets the path text it is read back by, also when the
// rows failed after the entry was made.
Status graph_store_table(const GraphTableSpec& spec, Object* data, const std::function<Status()>& put_rows,
                         std::string* stored);
