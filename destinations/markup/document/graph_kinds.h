// What the markup document's graph selectors share: the metafile applet's
// names and default size, and the events a graph keeps open, finished
// together, innermost first.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "destinations/markup/document/event_send.h"

constexpr std::string_view kMetaDevice = "JAVAMETA";
// The metafile viewer the metafile device's graphs are shown by, and the
// archive of the graph applet when the source names none.
constexpr std::string_view kMetaArchive = "yolmeta.jar";
constexpr std::string_view kMetaApplet = "MetafileViewer";
constexpr std::string_view kDefaultAppletArchive = "yolgraph.jar";
constexpr int32_t kMetaDefaultWidth = 649;
constexpr int32_t kMetaDefaultHeight = 481;

// The events a graph started and has not finished yet, outermost first.
// The events a `begin_create_graph` left open, kept with the document until
// the graph's end takes them (an earlier graph's left-overs are finished
// first); none when no graph is open.
void markup_keep_graph_events(Object* document, std::vector<EventSend> events);
std::vector<EventSend> markup_take_graph_events(Object* document);
// Frees what is kept (the document's delete).
void markup_drop_graph_events(Object* document);

class OpenedEvents {
 public:
  explicit OpenedEvents(Object* document) : document_(document) {}
  // Starts the event; it is kept when it started.
  Status start(EventSend event, std::initializer_list<AttributeItem> items = {}) {
    return start(event, std::span<const AttributeItem>(items.begin(), items.size()));
  }
  Status start(EventSend event, std::span<const AttributeItem> items);
  // An empty element: its start and finish in one call.
  Status empty(EventSend event, std::initializer_list<AttributeItem> items = {});
  // An event another call started, to be finished with these.
  void adopt(EventSend event) { open_.push_back(event); }
  // Hands the kept events over (to be adopted by another), keeping none.
  std::vector<EventSend> release() { return std::move(open_); }
  // Finishes every kept event, innermost first, all of them even after a
  // failure; the first failure.
  Status finish_all();

 private:
  Object* document_;
  std::vector<EventSend> open_;
};
