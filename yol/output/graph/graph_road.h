// Statistical graphs bound to an output object. While the session's graph
// document is open, an output whose template is a statistical graph template
// reaches only the internal document, as a table ("Base.Document.Table"); at
// its end the manager reads that stored table back, keeps the columns the
// graph needs, computes the graph's dynamic variables and expression levels
// into further stored tables, and adds one graph output bound to the last of
// them, which every destination draws (graph_road.cpp).
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_manager.h"
#include "yol/output/objects/graph_template.h"

struct ManagerData;
struct SessionControlBlock;

// Whose end_output the road serves: the output manager's live, or the
// document manager's at replay (`stand_in`), which adds only the outputs its
// caller made and leaves every output to the one that made it.
struct GraphRoadSide {
  Object* manager;               // the graph output is added and ended through it
  SessionControlBlock* session;  // its graph document
  ClassRecord* output_class;
  ClassRecord* data_class;       // null: data objects are made through the manager
  Object* string_manager;        // when the output names none
  TaskContext* pool_owner;
  bool stand_in;
};

// The graph road of end_output for an output routed to the graph document
// whose interface names a graph template: the stored table becomes the
// graph's data and the graph output is added and ended through the manager
// `self`. The output object (the caller's item 0, already detached from the
// manager) is deleted first, whatever follows, as end_output deletes its
// outputs; items 3754 of the caller's `items` receive the graph output's
// document path.
Status yol_graph_road(Object* self, ManagerData* d, Object* output, const OutputInterface& out, int32_t count,
                      AttributeItem* items);
Status yol_graph_road_for(const GraphRoadSide& side, Object* output, const OutputInterface& out, int32_t count,
                          AttributeItem* items);

// The road for the document manager at replay (exported to other modules):
// `output` (the caller's item 0) ended with its derivation pending; its
// stored table in the session's graph document becomes the graph, which is
// added and ended through `manager` for every destination. The output stays
// the caller's. Items 3754 receive the graph output's document path.
Status yolgrdr(Object* manager, SessionControlBlock* session, Object* output, const OutputInterface* out,
               int32_t count, AttributeItem* items);

