// The instance data of BI.TABLE_ADAPTER, the adapter that turns a table of a
// report model into a data object of value and "_style" column pairs, a report
// template and a report table that the destinations' "bitable_view" draws, and
// the routines its files share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "report/bi_adapter.h"
#include "host/services/report_expression.h"
#include "report/include/model_access.h"
#include "yol/include/string_manager.h"

struct NameNode;

struct TableAdapterData {
  AdapterData adapter;
  Object* data;             // the BI.DATA object of the table being rendered
  Object* report_template;  // "Template"."Report" of the table being rendered
  Object* report_table;     // "Report"."Table" of the table being rendered
  int32_t relational;       // 1: the model's kind text starts with "2"
  NameNode* reserved_names; // the names made unique during one render
  Pool* pool;               // the adapter's own pool
  int64_t staging_count;    // staging destinations opened (their identities)
  uint8_t length_noted;     // a Base64 value of the wrong length was logged this render
};

inline TableAdapterData* table_adapter_data(Object* self, const ClassRecord* context) {
  return data_of<TableAdapterData>(self, context);
}

// The model classes the adapter binds itself (the client binds the style and
// list classes), in the order `init` binds them, and in the order it releases
// them: the cell and row classes right after the positions holder.
inline constexpr int32_t kTableProxies[] = {90, 10, 23, 14, 13, 16, 20, 21, 17, 24, 18, 26, 19, 27, 15, 30,
                                            31, 22, 88, 96, 91, 92, 86, 87, 94, 95, 89, 28, 29, 97, 98};
inline constexpr int32_t kTableProxiesReleased[] = {90, 10, 23, 14, 13, 16, 20, 21, 17, 24, 18, 26, 19, 27, 15, 28,
                                                    29, 30, 31, 22, 88, 96, 91, 92, 86, 87, 94, 95, 89, 97, 98};


// ---- Lookups (table_lookups.cpp) ----

// A model text as a string handle in the session encoding; 0 for an empty or
// unconvertible text (never a failure).
StringHandle table_key(TableAdapterData* d, ModelRef text);
// The style of a model object, refined by a sub-style name when one is given,
// as a template style in *out (null when the object has none).
Status table_style(TableAdapterData* d, ModelRef object, std::string_view refinement, void** out);
// The style of a style element name, refined as above, as a template style.
Status table_style_by_name(TableAdapterData* d, std::string_view name, std::string_view refinement, void** out);

// The four styles of an axis of a multidimensional table.
struct AxisStyles {
  void* group;
  void* group_label;
  void* item_label;
  void* item_cell;
};
Status table_axis_styles(TableAdapterData* d, ModelRef groups, bool row_axis, AxisStyles* out);

// What a format lookup knows of the column: character or numeric, the
// column's format decimals and width (-1 when unset).
struct FormatColumn {
  bool character;
  int32_t decimals;
  int32_t width;
};
inline constexpr FormatColumn kNoFormatColumn{false, -1, -1};

// A format name split into its parts: the name (stripped), the written width
// and decimals (-1 when not written; decimals 0 when only a width is), and the
// format's own default width and decimals (-1 when it has none).
struct SplitFormat {
  std::string name;
  int32_t width = -1;
  int32_t decimals = -1;
  int32_t default_width = -1;
  int32_t default_decimals = -1;
};
// The format a column gets: none when the name's kind does not fit the column.
struct FormatChoice {
  bool made = false;
  std::string name;
  int32_t width = 0;
  int32_t decimals = 0;
};
// The choice for a stripped name ("$" names are for character columns); a
// name that is neither short nor "$" alone needs its split parts.
bool format_is_short(std::string_view name, const FormatColumn& column);
FormatChoice choose_format(std::string_view name, const FormatColumn& column, const SplitFormat* split);

// The template format of a column's format name (null when none fits).
Status table_format(TableAdapterData* d, StringHandle name, const FormatColumn& column, void** out);
// Releases the header objects a crossing expression keeps (its `next` hands
// them out in groups).
Status table_delete_rich_text(TableAdapterData* d, Object* crossing);

// ---- Cell values (table_values.cpp) ----

// Reads a numeric value the model encodes ("Text" or "Base64") into *value;
// anything but `read` leaves it alone. Base64 must give exactly the eight
// bytes of an IEEE double, little-endian.
enum class ValueEncoding { other, text, base64 };
enum class Decoded { read, unreadable, wrong_length };
ValueEncoding value_encoding(std::string_view name);
Decoded decode_numeric(ValueEncoding encoding, std::string_view text, double* value);
// The same for a cell of a render: a Base64 value of the wrong length is
// logged once per render.
bool read_numeric(TableAdapterData* d, ValueEncoding encoding, std::string_view text, double* value);
// Copies a character value into a column of `width` bytes, cut to the width;
// a shorter value ends with a zero byte and the rest is blank, so that the
// data object takes the value at its own length (the staged rows are read
// back at the final, narrower width). Answers the length copied.
int32_t put_character_value(std::string_view text, char* column, int32_t width);

// Set-up of the class.
Status bitbla(ClassRequest* request);  // BI.TABLE_ADAPTER
