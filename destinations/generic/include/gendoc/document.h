// GENDOC.DOCUMENT: the base of every document of the system. Views and adapters
// send it document events (environment brackets, tables, rows, cells, captions,
// associations, paragraphs, graphs); the base class keeps the table chain and
// the environment of the innermost bracket and declares the content events
// (text, images, lines, streams) for its subclasses to write.
//
// Subclasses (GENIO.DOCUMENT and the destinations' documents) share this data
// block: their own fields follow `DocumentData` in the same instance block, and
// they reach these fields through `gendoc_data`. They make their tables, graphs
// and environment manager in their own package: a document asks the class system
// for "table", "graph" and "env_mgr" of the package named by attribute 2760.
//
// How a subclass uses the base:
//   - `env_start` (803) with 132 = its selector and a continuation to the caller's
//     items opens a bracket; the answer items 853 (environment) and 852 (the
//     resolved record, 115 slots) give the new innermost environment, and
//     `DocumentData::record` always points at it (attribute 2479).
//   - `gen_fast_path(id)` (env_record.h) gives the slot of a style attribute id.
//   - Every implemented event answers 0x8012213F once `failed` (2648) is set.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/classes/classes.h"
#include "yol/include/yol_object.h"

struct PageGlobals;  // the page globals of a paginated document

// Outer tables kept while a nested table is open; deeper nesting fails the document.
constexpr int32_t kTableStackDepth = 100;

struct DocumentData : YolData {
  PageGlobals* globals;            // 1062 (read only); none for text documents
  Object* env_mgr;                 // 802
  Object* tables[kTableStackDepth];  // the stack of outer tables
  int32_t table_depth;
  Object* table;                   // 662: the current table
  Object* environment;             // 853: the current environment
  Object* colours;                 // associative array of colours (item 2255 to the manager)
  Object* fonts;                   // associative array of fonts (item 626 to the manager)
  ObjectRef style;                 // the style given as item 380
  Object* cell;                    // 2776: the current cell
  AttributeItem* record;           // 2479: resolved record of the current environment
  int16_t in_association;
  int16_t in_caption;
  int16_t caption_ended;
  char caption_position;           // item 1628 of caption_start
  int32_t caption_option;          // item 576 of caption_start
  Object* adapter;                 // 443
  int32_t failed;                  // 2648: set when an event failed
  Object* override_environment;    // 2694: made by the style-override escape
  AttributeItem* override_record;  // 2695
  Object* override_styles;         // the styles override texts parsed into, by their text
  void* destination_pointer;       // kept for destinations
  Object* graph;                   // the current graph
  InlineText<64> package;          // 2760: package of the document's own class
  int32_t references_started;
  InlineText<kNameRoom> encoding_name;       // 2578, kept for destinations
  InlineText<kNameRoom> language_text;       // 2020, kept for destinations
  InlineText<kNameRoom> translation_table;   // 898, kept for destinations
  void* keyword;                   // the destination keyword of a document made by `init`
  Object* string_manager;          // the document's own string manager
  Object* init_style;              // the style `init` found
  Object* server;                  // item 2327 of `init`
  int32_t layout_level;            // layout grids (kept for the layout events)
  void* layout_records;
  // The layout origin marker: a document that places the regions of a layout
  // without rows or columns on page areas of their own sets it below 0 before
  // its layout_start; such a layout is then one of placed regions even at the
  // outermost level.
  int32_t layout_marker;
  InlineText<kNameRoom> image_types;  // 3203
  InlineText<kNameRoom> reference_name;
  InlineText<kNameRoom> element_name;  // 880: style element of the current environment
};

// The generic document's data inside any document object (same block for every level).
inline DocumentData* gendoc_data(Object* document) {
  return reinterpret_cast<DocumentData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}

// The set-up of GENDOC.DOCUMENT (package "gendoc", class "document").
Status gendoc(ClassRequest* request);
