// The render of BI.TABLE_ADAPTER and the state its stages share. A render
// opens its local frame first; from then on every exit, failed or not, goes
// through `clean_up`, which closes the staging destination, puts the routing
// back to every destination but the listing and releases what the render made.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/table_adapter.h"

struct ColumnRecord;
struct CrossingCell;

// An axis of a multidimensional table: its positions (tuples) and, when the
// measures run along it, the measure term each position's cells belong to.
struct OlapAxis {
  ModelRef positions = nullptr;  // the axis's tuples, as an array
  int32_t count = 0;
  bool measures = false;         // the measures run along this axis
  std::vector<int32_t> measure_of;  // per position: its measure term (from 0; -1 none)
  std::vector<StringHandle> measure_names;  // the axis's measure terms, in order
};

// The session option bit that marks output as staging for a report table
// (while its staging output is added); the previous value is put back.
inline constexpr uint32_t kReportStagingOption = 0x20;

struct RenderState {
  Object* self = nullptr;
  TableAdapterData* d = nullptr;
  int32_t frame_depth = 0;  // the render's own local frame
  Pool* names = nullptr;    // the nodes of the names made unique in this render
  // Items of the call.
  ModelRef element = nullptr;
  uint8_t just = 0, vjust = 0;
  int32_t panel = 40;
  // The model.
  StringHandle table_name = nullptr;
  ModelRef model_data = nullptr;
  ModelRef first_result = nullptr;
  ModelRef columns = nullptr;  // the relational columns, as an array
  int32_t column_count = 0;
  int32_t data_columns = 0;    // value and style columns defined
  bool data_ready = false;     // the data object was initialised (it is ended, not just deleted)
  // What the render made.
  Object* widths = nullptr;    // character-width table: longest value per character column
  Object* shared = nullptr;    // the columns the axes named
  char* row_buffer = nullptr;
  Object* style_object = nullptr;  // the table style, until the template keeps it
  void* table_style = nullptr;
  Object* row_crossing = nullptr;
  Object* column_crossing = nullptr;
  ModelRef total_row_style = nullptr;
  int32_t major_order = 0;
  int32_t transpose = 0;
  bool crossings_finished = false;
  int32_t class_levels = 0;
  int32_t record_count = 0;
  CrossingCell* records = nullptr;  // the report table's crossing records
  // Multidimensional tables.
  Object* dimensions = nullptr;     // dimension name -> the dimension's own dictionary
  ModelRef dimension_array = nullptr;
  StringHandle measures_name = nullptr;
  ModelRef measures = nullptr;      // the measures (the "Measures" dimension's level items)
  int32_t measure_count = 0;
  OlapAxis row_axis, column_axis;
  ModelRef slicer = nullptr;        // the slicer's positions, when there is one
  int32_t variable_number = 0;     // the template's class variables made so far
  // Staging and output.
  bool staging_open = false;   // the staging destination is open
  bool routed = false;         // the routing was changed
  Object* output = nullptr;    // an output object not yet ended
  Object* reader = nullptr;    // the table reader
  void* located = nullptr;     // the stored table's path, open in the staging document
  Object* restored = nullptr;  // the stored output the document restored for the reader
  Pool* restore_pool = nullptr;  // what was restored for the reader lies in it
  int64_t staging_identity = 0;
  // The staging destination, by reference: the server drops a destination
  // whose delivery failed, and the reference is cleared when it goes.
  ObjectRef staging{};
  // The stored table and its class levels.
  Object* document = nullptr;       // the staging destination's document
  std::string stored_path;          // the staging output's entry in it
  std::string member;               // the scratch copy's member in WORK
  uint64_t stored = 0;              // the stored table, open as a data set
  Object* column_numbers = nullptr; // data column name -> its number
  Object* summary = nullptr;        // "Stat"."Summary" of the class levels
  Object* class_info = nullptr;     // "Report"."ClassInfo", the data object's delegate
};

Status table_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);

// Items the render hands to the host report classes: a record by address, a
// byte, a string handle.
inline AttributeItem ref_item(int16_t id, const void* v) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = const_cast<void*>(v);
  return it;
}
inline AttributeItem byte_item(int16_t id, int32_t v) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(v);
  return it;
}
inline AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// Stages (table_crossings.cpp, table_cells.cpp).
Status render_template(RenderState* r);
Status render_rows(RenderState* r);
// The columns of a multidimensional table (table_dimensions.cpp): one value
// and style pair per level of each dimension and per measure.
Status dimension_columns(RenderState* r);
// The crossings of a multidimensional table (table_axes.cpp).
Status olap_axes(RenderState* r);
// A member of a tuple: whether it is a measure, its level item (the member
// itself when it names none) and that item's name, and the data column of its
// level (null for a measure or a member of no known dimension or level).
bool is_measure(RenderState* r, ModelRef member);
ModelRef member_level_item(RenderState* r, ModelRef member);
StringHandle member_level_name(RenderState* r, ModelRef member);
Status member_column(RenderState* r, ModelRef member, ColumnRecord** out);
// The rows of a multidimensional table, staged by crossing record
// (table_levels.cpp), and read back group by group for the final output.
Status olap_rows(RenderState* r);
Status olap_final_rows(RenderState* r);
// The staging output as the staging document restores it, with a table
// reader attached to the item its rows lie under; and their release, reader
// first (the output reads from the path's store).
Status attach_stored_reader(RenderState* r);
Status release_stored_reader(RenderState* r);
// Reads `rows` stored rows back through the table reader and puts each.
Status read_back(RenderState* r, int64_t rows);

// The stored table (table_stored.cpp): the staging document and the path of
// the staging output's entry in it, kept before the output ends; the scratch
// member the stored table is copied to; the class levels computed on that
// copy, made the data object's delegate; and their release at the clean-up.
Status keep_document_entry(RenderState* r);
Status locate_stored_table(RenderState* r);
Status render_class_levels(RenderState* r);
Status release_stored_table(RenderState* r);

// Shared by the stages.
// The value column and, behind it, its "_style" column of string handles;
// `name` is made unique first.
Status define_pair(RenderState* r, StringHandle name, int32_t type, int32_t width, StringHandle label,
                   StringHandle format, std::span<const AttributeItem> more = {});
// The value type of a model data type: "Numeric" a number, anything else text.
int32_t model_value_type(std::string_view type);
// One column of a model item as a term of an axis, with its styles and format.
Status add_column_term(RenderState* r, ModelRef item, ColumnRecord* column, bool row_axis, Object** crossing);
Status make_crossing(RenderState* r, Object** crossing);
// A character value into its column, cut and padded; the width table keeps
// the longest value seen.
Status put_text(RenderState* r, const ColumnRecord* c, std::string_view text);
// The style overrides that end a style holder's style text, as a handle.
StringHandle style_tail(RenderState* r, ModelRef holder);
// One cell of the model into a value column and its style column.
Status do_value(RenderState* r, ModelRef cell, ModelRef column, const ColumnRecord* c, ModelRef style_source);
// A data column by name, or null.
Status column_by_name(RenderState* r, StringHandle name, ColumnRecord** out);
// The text of a string handle.
std::string handle_text(RenderState* r, StringHandle h);
// A column record of the data object by number (1-based).
Status column_record(RenderState* r, int32_t number, ColumnRecord** out);

// Small calls every stage makes.
Model render_model(const RenderState* r);
StringHandle render_text(RenderState* r, std::string_view text);
Status push_frame(RenderState* r, int32_t* depth);
void pop_frame(RenderState* r, int32_t depth);

// Pops the frame a successful push_frame opened when the scope ends.
class FrameScope {
 public:
  FrameScope(RenderState* r, int32_t depth) : r_(r), depth_(depth) {}
  ~FrameScope() { pop_frame(r_, depth_); }
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

 private:
  RenderState* r_;
  int32_t depth_;
};
Status make_dictionary(RenderState* r, Object** out);
// Routing back to every destination but the listing.
Status route_all_but_listing(RenderState* r);
