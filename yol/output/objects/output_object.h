// The instance data of YOL.OUTPUT (one output object: a data object bound to
// a template, with its name, label, notes, scalars, output-path level and
// routing values) and what its files share.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_object.h"

namespace outstatus {
constexpr Status no_name = st::make(0x80122006u);  // no name, or one the string store refuses
}  // namespace outstatus

struct OutputData {
  YolData base;
  int64_t connection;            // 507
  ClassRecord* title_class;      // found on the first note
  OutputNoteList first_notes;    // 377
  OutputNoteList second_notes;   // 378
  Object* last_note;
  ObjectRef data;                // the data object; cleared when it dies
  Object* templ;                 // 339
  Object* graph_template;
  Object* attribute_set;         // 503, the manager's (or one of its own)
  Object* string_manager;        // 284
  Object* scalars;               // made by the first 287 with a 311 key
  Object* directory;             // 509
  OutputPathNode* node;          // the parent level until 422 makes the object's own
  StringHandle template_name;
  StringHandle graph_template_name;
  StringHandle name;
  StringHandle label;
  StringHandle path_label;
  StringHandle view_name;        // 423
  StringHandle note_name;        // "note"
  Object** scopes;
  int32_t scope_count;           // -1 until built
  int32_t path_label_given;
  int32_t data_at_add;
  int32_t data_at_end;
  OutputColumnMask column_mask;  // 426
  int32_t no_path;
  int32_t add_name_to_set;
  int32_t under_group;              // of the procedure
  int32_t carried_path_value;
  int32_t carried_output_value;
  int32_t manager_under_group;             // of the manager
  int32_t route;                 // 2640
  int32_t path_flag;
  int32_t own_attribute_set;     // 1: the set was made here and goes with the object
  int32_t own_pool;              // 1: the pool was made for the object and goes with it
  int32_t own_node;              // 1 once 422 made the object's own level (before, `node` is the parent)
  void* item_store;              // a restored object's open store
};

// The data of an output object (asserted to be one).
OutputData* output_data(Object* output);
// The object's scalars (its own collection; override_scalars copies into it).
inline Object* output_scalars(const OutputData* d) { return d->scalars; }
// Makes the object's own scalar collection when it has none.
Status output_make_scalars(Object* self, OutputData* d);
// Fills the interface from the object's fields as they stand.
void output_fill_interface(Object* output, OutputInterface* out);
// Ends the output's own level of the output path (the directory closes it at
// the destinations), as the object's delete does; the object stays.
void output_end_level(Object* output);

YOL_METHOD(output_prepare);   // 422, 428
YOL_METHOD(output_add_note);  // 511
YOL_METHOD(output_force);     // 512
YOL_METHOD(output_info);      // 350
YOL_METHOD(output_print_scalars);
YOL_METHOD(output_override_scalars);
YOL_METHOD(output_document_path);  // accessor 784
