// TEMPLATE.TABLE: a table template. Besides the base element it keeps six
// name lists (columns, rows, two of titles, cells and one without a class):
// the raw entries read from the stream, and the records built from them when
// the table is restored, each naming the element it resolved to. An entry is
// resolved either by name among the table's attached objects or by reference,
// restored along the template path.
//
// The table's own section of the template stream follows the base section:
//
//   613 int64 1
//   per non-empty list, in the order of kTableNameLists:
//     tag, int16 entry count, then per entry
//       int16 has-second-text (0 or 1), int16 by-reference (0 or 1),
//       int16 string index of the name,
//       int16 string index of the second text      when has-second-text
//   614
#pragma once
#include <cstdint>

#include "host/parsing/expressions.h"
#include "yol/include/template_element.h"

// One entry of a name list as read from the stream (from the table's pool).
// The entries of a list form a circle: the list keeps the last one, whose
// `next` is the first.
struct RawNameEntry {
  RawNameEntry* next;
  StringHandle name;
  StringHandle second;    // null without a second text
  int32_t by_reference;   // 1: restored along the template path, not attached
};

// One resolved entry, in list order.
struct NameListRecord {
  ExprNode* expression;   // columns: the column's attribute 283; else null
  StringHandle second;    // the raw entry's second text
  StringHandle name;      // the raw entry's name; a column by reference: the column's own name
  StringHandle label;     // columns: the column's label (attribute 268), or its name
  Object* element;        // the element the entry resolved to, or null
  uint8_t column_kind;    // columns: 1 flag 26 on, 2 flag 51 on, else 0
  uint8_t by_reference;
};
static_assert(sizeof(NameListRecord) == 48);

// A name list. Its table attribute (type 7) holds this record's address.
struct TableNameList {
  int16_t raw_count;         // raw entries in the circle
  int16_t record_count;      // records built; 0 until the list is resolved
  NameListRecord* records;   // record_count records, or null
  RawNameEntry* raw_last;    // the last raw entry (its next is the first), or null
};

// The instance data: the base block and the six lists, in stream order.
constexpr int32_t kTableNameListCount = 6;
struct TableData : TemplateData {
  TableNameList lists[kTableNameListCount];
};

inline TableData* table_data(Object* table) { return static_cast<TableData*>(template_data(table)); }

// Column kinds of a record.
namespace colkind {
constexpr uint8_t none = 0;
constexpr uint8_t column = 1;
constexpr uint8_t computed = 2;
}  // namespace colkind

// The six lists: their stream tag, the table attribute that holds them and
// the class that an element restored by reference must have (null: none may).
struct NameListKind {
  int16_t tag;
  int16_t attribute;
  const char* expected_class;
};
inline constexpr NameListKind kTableNameLists[kTableNameListCount] = {
    {376, 605, "COLUMN"}, {1371, 606, "ROW"}, {267, 603, "TITLE"},
    {595, 604, "TITLE"},  {597, 607, "CELL"}, {599, 608, nullptr},
};
// The index of the column list in TableData::lists.
constexpr int32_t kColumnList = 0;
