/*
 * Answers two yes-or-no questions by following chains of pointers, testing each link first, so a
 * missing template, class, layout, session or destination gives false.
 */
#include "yol/output/objects/graph_template.h"

#include "host/classes/classes.h"
#include "host/core/letter_case.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr char kStatGraph[] = "STATGRAPH";
}  // namespace

bool yol_is_statgraph(const Object* templ) {
  if (!templ || !templ->cls || !templ->cls->layout) return false;
  return upper_case(templ->cls->layout->class_name) == kStatGraph;
}

bool yol_graph_document_open(const SessionControlBlock* b) {
  return b && (b->options & sessopt::static_graph) && b->static_graph && b->static_graph->destination;
}
