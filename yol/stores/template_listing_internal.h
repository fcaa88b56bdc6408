// The listing's own records, shared by the walk, the sorting and the table.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/pools.h"
#include "host/core/status.h"
#include "host/core/tasks.h"
#include "yol/stores/template_listing.h"

// A counted-text cell: the table's columns read texts in this form.
// The counted-text form the data object reads (its column type 20): the
// length stands in the second 16-bit word and the pointer at offset 8.
struct ListingText {
  int16_t capacity;
  int16_t length;
  const char* text;  // zero-terminated
};

// One listed item, from the listing's pool. The table's columns read their
// values at the offsets of these fields.
struct ListingEntry {
  double created;
  ListingText path;   // "." between levels, no leading separator
  ListingText link;   // a link's target, the same way; empty otherwise
  ListingText label;  // without trailing blanks
  ListingText type;   // points at type_text
  int32_t size;       // a template: its members' bytes; a folder 0; a link its own
  int32_t row;        // position in the output, from 1
  char type_text[12];
};

struct ListingState {
  TaskContext* context = nullptr;
  Pool* pool = nullptr;  // the listing's: entries and their texts
  PathEntry* store = nullptr;
  Object* source = nullptr;  // the source writer, or none
  int32_t source_value = 0;
  bool follow_links = false;
  std::vector<ListingEntry*> entries;  // in the order the walk found them, until sorted
  int32_t sources = 0;                 // templates and links whose source was written
  int32_t largest_size = 0;
  int32_t longest_type = 0;
  ListingMeasure labels, links, paths;
};

// Walks the store from an item path ("\" levels; "\" alone: the whole store).
Status listing_walk(ListingState& state, const std::string& start);

// Sorts the entries by the key (listsort; negative: descending); entries of
// equal keys keep the order the walk found them in, both ways.
void listing_sort(ListingState& state, int32_t sort);
// "PATH", "LINK", "LABEL", "SIZE", "CREATED" or "TYPE".
const char* listing_sort_name(int32_t sort);

// ---- The listing table ----
struct ListingColumn {
  const char* name;
  int32_t value_type;    // 3 int32, 5 double, 20 counted text
  int32_t offset;        // of the value in a ListingEntry
  int32_t width;         // 0: none given
  const char* property;  // "fw", "width_max" or none
  int32_t property_value;
};

struct ListingHeading {
  std::string library, member, filter, sort, order;
};

// The columns the table has for the state and the column bits.
std::vector<ListingColumn> listing_columns(const ListingState& state, int32_t columns);

// Where a listing table goes: a data object whose rows are ListingEntry records.
class ListingTable {
 public:
  virtual ~ListingTable() = default;
  virtual Status begin(const ListingHeading& heading) = 0;  // the data object and its scalars
  virtual Status column(const ListingColumn& column) = 0;
  virtual Status open_rows() = 0;  // the columns are complete; the output is made
  virtual Status row(ListingEntry* entry) = 0;
  virtual Status close_rows() = 0;  // the output goes to the destinations
};

// The table as an output object made by the output manager.
std::unique_ptr<ListingTable> listing_output_table(Object* output_manager);
