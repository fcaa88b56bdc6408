// The row heading tree's pass before a page is written. With a negative
// row-heading layout code, a class variable's label with levels becomes a
// spanning row of its own: its levels (or, when they lead further class
// variables, all but the first) move up to follow it as rows, and where the
// crossing has more heading columns than the label reaches, blank fillers in
// the style "RowHeader" (or the label's own) complete its row. Then, for any layout code, the tree
// is walked depth first: headings whose style merges from a heading are
// registered on the heading above them, spanning labels that end in a blank
// lose their span, the headings above a spanning row count it in their
// breadth, and each heading that ends a data row is listed for its row.
#pragma once
#include <cstdint>
#include <span>

#include "destinations/generic/report/heading_record.h"
#include "host/classes/classes.h"
#include "host/services/report_crossing_gen.h"

struct Pool;

struct RowHeadingPass {
  Object* root;                         // the row heading tree
  const CrossingList* rows;             // a label's crossing, by its crossing index
  int16_t layout_code;                  // below 0: spanning rows for class variables
  int32_t class_variables;              // nesting levels the layout pass keeps
  const StyleRecord* row_header_style;  // the fillers' style
  Pool* pool;                           // the page pool: fillers and their records
  std::span<Object*> per_row;           // receives the heading ending each data row; may be empty
  Object* room = nullptr;               // asked to make_room once when a filler's record cannot be had
  // The report-model table view's reading: fillers take their label's own
  // style record (row_header_style is not used), and no heading is
  // registered on another, so writing a cell restyles no other heading.
  bool fillers_take_label_style = false;
  bool register_dependents = true;
};

// Counts, indexes and crossing numbers that do not fit answer st::bad_item
// after one log line.
Status report_row_heading_pass(const RowHeadingPass& pass);

// The position of a node among its parent's children, from 1 (0: no parent).
int32_t report_node_position(Object* node);
// Moves the node's children, in order, under its parent right after it.
Status report_lift_children(Object* node);

// Whether a leaf of the row tree takes a row place of its own, closing its
// row with the data cells, given whether its heading cell was written.
bool report_leaf_closes_row(int16_t layout_code, bool keep_blank_labels, const HeadingRecord& leaf, bool wrote);
