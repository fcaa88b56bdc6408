// Merging one cell's heading entries into a heading tree: equal headings of
// neighbouring cells become one node whose breadth counts the data rows or
// columns beneath it; new headings are made as a chain of new nodes.
#pragma once
#include <cstdint>
#include <span>

#include "destinations/generic/report/heading_entries.h"
#include "host/classes/classes.h"

struct Pool;

struct HeadingUpdate {
  Object* crossing_node;          // the node of the cell's crossing in this dimension
  const Crossing* crossing;
  HeadingDirection direction;
  std::span<const HeadingRecord> entries;  // of the cell, as report_heading_entries made them
  HeadingEntries counts;
  Pool* pool;                     // the page pool: new records and nodes
  bool keep_blank_labels = false; // row headings: blank labels keep a column
  Object* room = nullptr;         // asked to make_room once when a record cannot be had
};

// Walks the children from the crossing's node matching the entries in order
// (a label by its term, a level by its number; group nodes are looked
// through); a level whose number is greater than the entry's stops the walk,
// so levels stay in ascending order. When every entry matched nothing
// changes; otherwise each matched node gains 1 in breadth and the unmatched
// entries, with the fillers that keep every column heading the same depth,
// hang as a chain below the last matched node, each with breadth 1. Where
// the entries take fewer levels than the crossing, their depth spans
// (heading_spans.h) say where the fillers go. A new column heading whose
// style merges from a heading is registered on the nearest heading above it.
// `added` (may be null) receives the number of new nodes.
Status report_heading_update(const HeadingUpdate& update, int32_t* added);

// A new heading node with its record (the class GENDOC.REPORT_NODE), hung
// under `parent` at `position` (from 1; -1 appends) when a parent is given.
Status report_new_node(HeadingRecord* record, Object* parent, int32_t position, Pool* pool, Object** out);
