// "Report"."Table": what a report-table view reads of a table of a report
// model: its view, style and settings, the template's model object, the row
// and column crossings, the crossing records and the texts of formatted cells.
#include "host/methods.h"
#include "host/report_classes.h"

namespace {
constexpr int32_t kViewNameSize = 32;

struct TableData {
  Object* column_crossing;  // 1106
  Object* row_crossing;     // 1107
  void* records;            // 1109: the crossing records
  int32_t record_count;     // 1110
  void* format_text;        // 1114: the last formatted text of a numeric cell (a string handle)
  void* group_style;        // 1116
  void* column_headers;     // 2671
  void* row_headers;        // 2672
  int32_t option_3051;
  int32_t option_3053;
  int32_t major_order;      // 3054
  int32_t break_direction;  // 3056
  void* style;              // 380
  void* kept;               // 3120: the model's object the table keeps
  int32_t setting_371;      // 371
  int32_t flag_1102;        // 1102
  uint16_t view_length;     // 620: the view name, inline
  char view_name[kViewNameSize];
};

#define YOL_FIELD(id, field, type) {attr::id, static_cast<int32_t>(offsetof(TableData, field)), attraccess::read_write, type, 0, 0, 0}
const AttributeDeclaration kAttributes[] = {
    YOL_FIELD(column_crossing, column_crossing, ty::object),
    YOL_FIELD(row_crossing, row_crossing, ty::object),
    YOL_FIELD(crossing_records, records, ty::v64),
    YOL_FIELD(position_count, record_count, ty::i32),
    YOL_FIELD(format_text, format_text, ty::handle),
    YOL_FIELD(group_style, group_style, ty::v64),
    YOL_FIELD(column_headers, column_headers, ty::v64),
    YOL_FIELD(row_headers, row_headers, ty::v64),
    YOL_FIELD(table_option_3051, option_3051, ty::i32),
    YOL_FIELD(table_option_3053, option_3053, ty::i32),
    YOL_FIELD(major_order, major_order, ty::i32),
    YOL_FIELD(break_direction, break_direction, ty::i32),
    YOL_FIELD(style, style, ty::v64),
    YOL_FIELD(kept_object, kept, ty::v64),
    YOL_FIELD(ts, setting_371, ty::i32),
    {attr::table_flag_1102, static_cast<int32_t>(offsetof(TableData, flag_1102)), attraccess::read_write, ty::flag, 31, 0, 0},
    {attr::view_class, static_cast<int32_t>(offsetof(TableData, view_length)), attraccess::read_write, ty::text,
     kViewNameSize, 0, 0},
};
#undef YOL_FIELD
const char* const kModules[] = {"HOST    "};
}  // namespace

Status report_table_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "TABLE", "BASE.OBJECT", kModules, kAttributes, sizeof(TableData)}, {});
}
