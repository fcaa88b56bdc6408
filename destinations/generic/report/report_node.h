// GENDOC.REPORT_NODE: one node of a report table's row or column heading
// tree, a COLLECTION.TREE node that carries its HeadingRecord.
//
//   new (3)          item [0] the node (out), item 232 the node's record
//                    (a pointer; none makes a node without one), the pool;
//   node_value (232) read: the record;
//   update (5)       `node_update`, sent through a writer's registration
//                    (selector 130, 126 = 100) with the nested list (the
//                    view, the string manager, the writer's StyleRecord):
//                    the first update gives the node a style record of its
//                    own from the writer's name and styles; later ones do
//                    nothing.
#pragma once
#include "destinations/generic/report/heading_record.h"
#include "host/classes/classes.h"

// The aspect (126) under which a heading registers on the heading whose
// writing updates its style, and under which the writer tells it.
constexpr int32_t kHeadingAspect = 100;

Status mrkrptn(ClassRequest* request);  // GENDOC.REPORT_NODE

// The node's record (null for a node without one, or no node).
HeadingRecord* report_node_record(Object* node);
