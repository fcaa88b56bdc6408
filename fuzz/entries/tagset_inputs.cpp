#include "fuzz/entries/tagset_inputs.h"

#include <span>
#include <vector>

#include "destinations/markup/document/document.h"
#include "destinations/markup/interpreter/run_budget.h"
#include "fuzz/entries/stream_inputs.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/template_element.h"

namespace {
// Small enough that a runaway event ends at once, large enough for real ones.
constexpr int64_t kStatements = 5'000;
constexpr int64_t kBytes = int64_t{256} << 10;  // four stream SETs a call
// The events of a tagset the sequence runs (the first ones).
constexpr size_t kMostEvents = 2;

std::vector<Object*> events_of(Object* tagset) {
  std::vector<Object*> events;
  for (ElementEntry* e = template_data(tagset)->object_list; e && events.size() < kMostEvents; e = e->next) {
    Object* child = e->inline_area.reference.object;
    if (child && child != template_data(tagset)->parent) events.push_back(child);
  }
  return events;
}

// Start, finish, an empty element, and the start again with a finish forced
// to pop, with the items an event call usually brings.
Status run_sequence(Object* doc, Object* event) {
  Status first = 0;
  auto call = [&](std::vector<AttributeItem> items) {
    items.insert(items.begin(), item_obj(0, event));
    const Status s = wobmth(doc, nullptr, sel::event_out, size32(items.size()), items.data());
    if (!first) first = s;
  };
  call({item_i32(attr::event_clean_off, 0), item_text(attr::label, "a<b"), item_text(attr::name, "n")});
  call({item_i32(attr::finish, 1)});
  call({item_i32(attr::empty, 1), item_text(attr::label, "e")});
  call({item_i32(attr::event_stack_handling, 1), item_i32(attr::finish, 1)});
  return first;
}

Status run_events(Object* manager, Object* tagset, int32_t* unbalanced) {
  Object* stream = nullptr;
  AttributeItem task = item_ptr(attr::task_context, host_current_context());
  Status s = host_new_inst("yol", "stream_memory", &stream, &task);
  if (failed(s)) return s;
  AttributeItem items[] = {item_obj(attr::tagset_object, tagset), item_obj(attr::stream, stream),
                           item_obj(attr::string_manager, manager)};
  Object* doc = nullptr;
  s = host_new_inst("markup", "document", &doc, nullptr, 3, items);
  if (!failed(s) && doc) {
    const int32_t before = markup_doc(doc)->calls ? markup_doc(doc)->calls->flags.depth() : 0;
    for (Object* event : events_of(tagset)) run_sequence(doc, event);
    if (markup_doc(doc)->calls) *unbalanced = markup_doc(doc)->calls->flags.depth() - before;
    host_delete(doc);
  }
  host_delete(stream);
  return s;
}
}  // namespace

Status run_tagset_input(Object* manager, const uint8_t* data, size_t size, int32_t* unbalanced) {
  *unbalanced = 0;
  RunBudget::limit_for_tests(kStatements, kBytes);
  const Status s = with_tagset_input(manager, data, size, [&](Object* tagset) {
    return run_events(manager, tagset, unbalanced);
  });
  RunBudget::limit_for_tests(0, 0);
  return s;
}
