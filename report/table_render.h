// The render of BI.TABLE_ADAPTER and the state its stages share. A render
// opens its local frame first; from then on every exit, failed or not, goes
// through `clean_up`, which closes the staging destination, puts the routing
// back to every destination but the listing and releases what the render made.
#pragma once
#include <cstdint>
#include <string_view>

#include "report/table_adapter.h"

struct ColumnRecord;

// The session option bit that marks output as staging for a report table
// (while its staging output is added); the previous value is put back.
inline constexpr uint32_t kReportStagingOption = 0x20;

struct RenderState {
  Object* self = nullptr;
  TableAdapterData* d = nullptr;
  int32_t frame_depth = 0;  // the render's own local frame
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
  // Staging and output.
  bool staging_open = false;   // the staging destination is open
  bool routed = false;         // the routing was changed
  Object* output = nullptr;    // an output object not yet ended
  Object* reader = nullptr;    // the table reader
  void* located = nullptr;     // the stored table's located path
  Object* located_by = nullptr;
  int64_t staging_identity = 0;
};

Status table_render(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);

// Stages (table_crossings.cpp, table_cells.cpp).
Status render_template(RenderState* r);
Status render_rows(RenderState* r);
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
