/*
 * Tracks the events a graph has started so that they can be finished in reverse order, within one
 * OpenedEvents or across calls by way of the document's graph_events. That pointer owns a heap
 * vector, and null means that nothing is kept.
 */
#include "destinations/markup/document/graph_kinds.h"

#include "destinations/markup/document/document.h"

void markup_keep_graph_events(Object* document, std::vector<EventSend> events) {
  MarkupDocData* d = markup_doc(document);
  if (d->graph_events) {
    // A graph that was never ended: its events are finished before the next one's are kept.
    OpenedEvents left(document);
    // Taking deletes the old vector and nulls the pointer; without it the assignment below would
    // leak the list.
    for (const EventSend& e : markup_take_graph_events(document)) left.adopt(e);
    left.finish_all();
  }
  d->graph_events = new std::vector<EventSend>(std::move(events));
}

std::vector<EventSend> markup_take_graph_events(Object* document) {
  MarkupDocData* d = markup_doc(document);
  std::vector<EventSend> out;
  if (d->graph_events) out = std::move(*d->graph_events);
  markup_drop_graph_events(document);
  return out;
}

void markup_drop_graph_events(Object* document) {
  MarkupDocData* d = markup_doc(document);
  delete d->graph_events;
  d->graph_events = nullptr;
}

Status OpenedEvents::start(EventSend event, std::span<const AttributeItem> items) {
  event.mode = EventMode::start;
  Status s = markup_event(document_, event, items);
  // A failed start is not kept, so no finish is sent for it.
  if (!failed(s)) open_.push_back(event);
  return s;
}

Status OpenedEvents::empty(EventSend event, std::initializer_list<AttributeItem> items) {
  event.mode = EventMode::empty;
  return markup_event(document_, event, items);
}

Status OpenedEvents::finish_all() {
  Status first = 0;
  while (!open_.empty()) {
    EventSend event = open_.back();
    // Removed before it is sent, so the loop ends even when every finish fails.
    open_.pop_back();
    event.mode = EventMode::finish;
    const Status s = markup_event(document_, event);
    if (failed(s) && !failed(first)) first = s;
  }
  return first;
}
