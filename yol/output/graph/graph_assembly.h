// The inside of add_graph: the stored tables that feed a graph (its sources),
// the graph template's unresolved terms bound to columns and scalars of one
// graph data object, and its rows.
//
// A source is a stored output of the graph document, read through a table
// helper attached to its data object: after the helper's `next` (195) the
// current row's value of each column is at the column's source address (285),
// which the helper keeps for as long as it is attached. A term is an entry of
// the terms collection the template answers (3673 with 3674): its key is the
// term's name, its value the term's kind (2 a dynamic variable, 5 a column by
// name; the others are left alone).
#pragma once
#include <cstdint>
#include <vector>

#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/stores/itemstore.h"
#include <string>
#include "yol/include/data_records.h"
#include "yol/include/graph_terms.h"
#include "yol/include/string_manager.h"

struct NameNode;
struct OutputPathNode;
struct Pool;


struct GraphSource {
  Object* entry = nullptr;          // the stored output (restore_output)
  Object* entry_scalars = nullptr;  // the entry's 311
  Object* data = nullptr;           // the entry's data object (504)
  Object* data_scalars = nullptr;   // the data object's 311
  Object* helper = nullptr;         // attached to `data`
  IsHandle entry_store = 0;         // the entry's 2414: the item handle its stored table lies under
  ColumnRecord* columns = nullptr;  // 331
  int32_t column_count = 0;         // 330
  int64_t rows = 0;                 // the helper's 2806
  void* dir_handle = nullptr;       // for close_dir
  bool label_values = false;        // "___FACTOID___" is 1: rows of labels and their values
};

// One graph column and where its values come from.
struct GraphBinding {
  const GraphSource* source = nullptr;
  const void* value_address = nullptr;  // the source column's current value
  int32_t width = 0;                    // bytes copied
  int32_t source_type = 0;              // the source column's type
  StringHandle column_name = nullptr;   // the graph column's unique name
  int64_t rows = 0;                     // rows this binding delivers
  ColumnRecord* column = nullptr;       // the graph column, once laid out
  int32_t ds_variable = 0;              // the data-set variable read into `value_address`, 0: none
  // A column of the values labelled `label_key` in a label/value table, read
  // through a helper of its own: the label column and its value column.
  StringHandle label_key = nullptr;
  Object* label_helper = nullptr;
  const ColumnRecord* value_column = nullptr;
};

// The state of one add_graph call; everything it makes lives in `pool`.
struct GraphCall {
  Object* manager = nullptr;
  // Set when the manager makes no objects for others (the document manager
  // at replay): data objects are made from this class directly.
  ClassRecord* data_class = nullptr;
  Pool* pool = nullptr;
  Object* strings = nullptr;
  // Cleared should the graph document go while the call holds its paths (the
  // server drops a document destination whose delivery failed, and its
  // document with it): nothing is sent to it then.
  ObjectRef document_alive{};
  Object* scalar_table = nullptr;  // the request's 311/287 pairs, or null
  Object* graph_data = nullptr;
  ObjectRef data_alive{};  // cleared should the graph data end itself
  Object* terms = nullptr;
  StringHandle nobs_key = nullptr;  // "___NOBS___"
  StringHandle label_table_key = nullptr;  // "___FACTOID___"
  NameNode* unique_names = nullptr;
  std::vector<GraphSource> sources;
  std::vector<GraphBinding> bindings;
  int64_t rows = 0;  // the largest row count of all sources
  // The data set that columns missing from a source are looked for in (305,
  // 306), opened on first need and closed with the call.
  std::string library, member;
  DsHandle dataset = 0;
  DsHandle reader = 0;
  int64_t dataset_rows = 0;
};

// The graph document the call stores in and reads from, held until
// graph_let_go_document; null once it went.
void graph_hold_document(GraphCall& call, Object* document);
void graph_let_go_document(GraphCall& call);
Object* graph_document_of(const GraphCall& call);

// Opens the stored table at `path` as the next source of `into`.
Status graph_open_source(GraphCall& call, std::string_view path, std::vector<GraphSource>* into);
// The stored entry (and its directory handle) as the next source of `into`;
// the source owns both from here on, also when this fails.
Status graph_adopt_source(GraphCall& call, Object* entry, void* dir_handle, std::vector<GraphSource>* into);
// A YOL.DATA made through the manager (or from the call's data class) in the
// call's pool, named by `name`.
Status graph_make_data(GraphCall& call, const AttributeItem& name, Object** out);
// The empty value of a column into its place: blanks for texts, 0 for
// integers and handles, the missing value for numbers.
void graph_empty_value(const ColumnRecord* c, uint8_t* place);
// Binds each column of a laid-out data object to a place of its own in one
// buffer from the call's pool; answers the buffer and each column's place.
Status graph_bind_columns(GraphCall& call, Object* data, uint8_t** buffer, std::vector<ColumnRecord*>* columns,
                          std::vector<int32_t>* offsets);
// The source's helper moves to its next row.
Status graph_next_row(const GraphSource& src);
// Binds the terms against the sources, first pass then second: graph columns
// and scalars of the graph data object. Resolved terms leave the collection.
Status graph_resolve_terms(GraphCall& call);
// Lays out the graph data object (init, set_col) and puts its rows; a
// failing put answers its status (the caller ends the output).
Status graph_put_rows(GraphCall& call);
// Closes the call's data set.
void graph_close_dataset(GraphCall& call);
// Detaches and deletes the helpers, deletes the entries and closes their
// directories.
void graph_close_sources(GraphCall& call, std::vector<GraphSource>* sources);
// Where the graph document keeps an output's table: a backslash, the levels
// above the output's own, a backslash and the output's level name.
Status graph_stored_path(Pool* pool, OutputPathNode* node, std::string* out);
// Joins the stored tables listed by `tables` (a counted array of paths) into
// one table output routed to the internal document, named and labelled by
// `table_items`; its document path goes to *path_out when given. The stored
// result becomes the call's last source.
Status graph_join_tables(GraphCall& call, const AttributeItem& tables, const AttributeItem& name,
                         std::vector<AttributeItem> table_items, AttributeItem* path_out);
