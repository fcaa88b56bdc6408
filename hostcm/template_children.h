// The child classes of a template's stream. A child whose class is one of
// these classes of package TEMPLATE is written as its own section under the
// class code -1 - its row; any other child is written as an object of its own
// (code 0). The template's writer (quvyolm) and its reader (the main module)
// keep to this one table.
#pragma once
#include <cstdint>

struct ClassLayout;

// The class code of a child's class: -1 - its row, or 0 when it is none of
// the table's (or the layout is null).
int16_t template_child_code(const ClassLayout* layout);
// The class name of a code's row ("COLUMN", "TITLE", "TABLE", "TREE",
// "STYLE", "EVENT"), or null for a code outside the table.
const char* template_child_class(int32_t code);
