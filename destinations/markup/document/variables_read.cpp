#include "destinations/markup/document/variables_read.h"

#include <vector>

#include "destinations/markup/interpreter/handle_texts.h"
#include "destinations/markup/interpreter/variable_references.h"
#include "host/parsing/expressions.h"
#include "yol/include/event_template.h"

namespace {
// Read by the document on every call, whatever the statements read: the
// recorded column count, procedure and output names, and the anchor a
// trigger of another file's event hands on.
constexpr int32_t kDocumentReads[] = {tv::colcount, tv::name, tv::label, tv::anchor};

struct Walk {
  VariablesRead reads;
  std::vector<const EventCommand*> lists;  // the lists walked (a trigger may reach one again)
};

void read_arguments(const EventArgument* first, const EventArgument* last, VariablesRead& reads) {
  for (const EventArgument* a = first; a; a = a->next) {
    if (a->kind == evarg::event_variable) reads.add(a->value);
    else if (a->kind == evarg::all) reads.add_all();
    if (a == last) break;
  }
}

// The event variable a reference text of a host expression reads, as the
// interpreter resolves it: e_N, and an element's index that is one.
void read_reference(std::string_view reference, VariablesRead& reads) {
  char kind = 0;
  std::string_view name, collection, index;
  int32_t number = 0;
  if (!split_reference(reference, &kind, &name)) return;
  if (kind == 'e' && reference_number(name, &number)) reads.add(number);
  else if (kind == 'c' && element_index_reference(name, &collection, &index)) read_reference(index, reads);
}

// A host expression names its variables in its own tree.
void read_expression(const ExprNode* node, int32_t depth, VariablesRead& reads) {
  if (!node) return;
  if (depth > kExprMaxDepth) return reads.add_all();
  if (node->kind == exprkind::name) read_reference({node->name, static_cast<size_t>(node->name_length)}, reads);
  if (!exprkind::is_operator(node->kind)) return;
  for (int32_t i = 0; i < node->count; ++i) read_expression(xowgetf(node, i), depth + 1, reads);
}

void read_condition(const EventCondition* k, VariablesRead& reads) {
  if (!k) return;
  if (k->function == 0) read_expression(k->tree, 0, reads);
  read_arguments(k->first, k->last, reads);
}

bool opens_unknown_reads(const EventCommand* c) {
  return c->type == evcmd::putvars || c->type == evcmd::dovars;
}

void read_list(const EventCommand* first, Walk& w);

void read_event(Object* event, Walk& w) {
  if (!event) return;
  const EventData* d = event_data(event);
  read_list(d->start.first, w);
  read_list(d->finish.first, w);
}

void read_list(const EventCommand* first, Walk& w) {
  if (!first || w.reads.all()) return;
  for (const EventCommand* seen : w.lists)
    if (seen == first) return;
  w.lists.push_back(first);
  for (const EventCommand* c = first; c && !w.reads.all(); c = c->next) {
    if (opens_unknown_reads(c)) w.reads.add_all();
    read_expression(c->expression, 0, w.reads);
    read_condition(c->condition, w.reads);
    read_arguments(c->first, c->last, w.reads);
    if (c->type == evcmd::trigger) {
      read_list(c->start_target, w);
      read_list(c->finish_target, w);
      read_event(c->target, w);
    }
  }
}
}  // namespace

VariablesRead variables_read_by(Object* event) {
  Walk w;
  read_event(event, w);
  for (int32_t v : kDocumentReads) w.reads.add(v);
  return w.reads;
}

const VariablesRead& VariablesReadKeeper::of(Object* event) {
  const uint64_t now = handle_texts_generation();
  if (generation_ != now) {
    entries_.fill({});
    generation_ = now;
  }
  const EventData* d = event_data(event);
  const auto bits = reinterpret_cast<uintptr_t>(event);
  Entry& e = entries_[((bits >> 4) ^ (bits >> 10)) & (kEntries - 1)];
  if (e.event != event || e.start != d->start.first || e.finish != d->finish.first ||
      e.start_count != d->start.count || e.finish_count != d->finish.count)
    e = {event, d->start.first, d->finish.first, d->start.count, d->finish.count, variables_read_by(event)};
  return e.reads;
}
