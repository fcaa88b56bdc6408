// The record an output object fills for the destinations (item 0 of the
// broadcasts of add_output and end_output), in its field order. It belongs to
// the caller that filled it: destinations read it and copy what they keep,
// and write only the destination word.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/string_manager.h"

struct OutputNoteList {
  int16_t capacity;
  int16_t count;
  int32_t pad;
  Object** notes;
};

struct OutputColumnMask {
  int16_t capacity;
  int16_t length;
  int32_t pad;
  char* bytes;  // one byte per data column; 0 leaves the column out
};

struct OutputInterface {
  Object* output;           // the output object
  Object* data;             // its data object
  Object* templ;            // the template in use
  Object* graph_template;   // the statistical-graph template the table template replaced
  Object* string_manager;   // the task's string manager
  Object** scopes;          // scope objects
  void* destination_word;   // 0 when filled; free for the receiving destination
  OutputNoteList first_notes;
  OutputNoteList second_notes;
  StringHandle name;  // string handles
  StringHandle template_name;
  StringHandle graph_template_name;
  StringHandle label;
  StringHandle path_label;
  StringHandle view_name;  // item 423
  void* path_node;              // OutputPathNode
  int32_t connection;           // low 32 bits of the manager's connection number
  int32_t scope_count;          // -1 not built
  OutputColumnMask column_mask; // item 426
  int32_t no_path;
  int32_t under_group;             // of the procedure
  int32_t carried_path_value;
  int32_t carried_output_value;
  int32_t manager_under_group;            // of the manager
  int32_t route;                // attribute 2640
};
