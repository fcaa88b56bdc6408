// The shipped templates and styles as the data file describes them
// (shipped.txt): tables with their columns, styles with their
// elements and the attributes of each in their text form. Reading checks
// the layout of the file only; whether a value is a good colour or size is
// the style's own business when the item is built.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace shipped {

struct Attribute {
  std::string word;   // the attribute's name, as the file writes it
  std::string value;  // its text form
  int line = 0;
};

struct Element {
  std::string name;
  std::string from;  // the element it inherits from; empty for none
  std::vector<Attribute> attributes;
  int line = 0;
};

// A column of a table: a plain one takes the data column of its name; a
// generic one takes every data column that names it as its template column.
struct Column {
  std::string name;
  bool generic = false;
  bool operator==(const Column&) const = default;
};

struct Item {
  enum class Kind { table, style };
  Kind kind = Kind::table;
  std::string name;
  std::string parent;                // a style's parent style; empty for none
  std::vector<Column> columns;       // a table's columns, in order
  std::vector<Element> elements;     // a style's elements, in order
  int line = 0;
};

// Reads the file's text; false with "LINE: reason" in *error at the first
// line that does not fit the layout (an unknown word, a line out of place,
// a name given twice, an unclosed quote).
bool read_source(std::string_view text, std::vector<Item>* items, std::string* error);

}  // namespace shipped
