// What the host's report template and crossing expressions hand out: the
// template's variables, formats and styles (the references a report table's
// crossings keep), the terms a crossing expression keeps, and the header
// objects of the report model it keeps for the table adapter to release.
// Names given as string handles stay handles: the host does not read the
// system's strings.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/services/report_records.h"

inline constexpr int32_t kReportNameSize = 33;  // 32 characters and a terminator

// 1122: a variable of the template (a data column, or "s"/"f" for the style
// and format of a term).
struct TemplateVariable {
  char name[kReportNameSize];  // when given as text
  void* name_handle;           // when given as a string handle
  void* label;                 // 296: a string handle, or null
  int32_t kind;                // 1124
  int32_t value_kind;          // 103: 1 numeric, 2 character
  int32_t number;              // 102: the running number the caller gave, or 0
  Object* dictionary;          // the variable's value dictionary (158 its size, 175 a value's
                               // number from 1); none here: the data's class information
                               // numbers the values of the template's class levels
};

// 1127: a format of the template.
struct TemplateFormat {
  char name[kReportNameSize];
  int32_t width;
  int32_t decimals;
};

// 1128: a style of the template, as the report views read a style: its name
// (138, when given) and its object (1830), which the template owns. The
// table's style (380) and the terms' and cells' styles are such records.
using TemplateStyle = StyleRecord;

// The roles a term's styles play (1089's number).
namespace termrole {
constexpr int32_t table = 0;
constexpr int32_t header = 1;
constexpr int32_t item_label = 2;
constexpr int32_t column_label = 5;
}  // namespace termrole

// A term of a crossing expression and what was attached to it.
struct ExpressionTerm {
  void* variable;          // the term's template variable (or the header reference)
  int32_t kind;            // 1085
  int32_t flag;            // 1535
  void* kept;              // 3120: a header object, or null
  int32_t depth;           // nesting level the term was added at
  uint8_t blank_label;     // 1090 gave " "
  void* styles[6];         // 1089 by role number (0..5)
  void* cell_style;        // 1088
  void* extra_variable;    // 1084
  void* format;            // 1087
};

// What a crossing expression's `next` (195) answers in item 1075: its header
// entries, each a header object of the report model the adapter made a global
// reference of (3120 of a term) and an object attached to the term. The
// adapter releases and clears them.
struct HeaderEntry {
  void* header;
  Object* attached;
};
struct HeaderGroup {
  int32_t count;
  HeaderEntry* entries;
};
