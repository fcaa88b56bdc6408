// The named streams of a markup document's tagset (`open $$s`, `set $$s`):
// YOL.STREAM_ITEMSTORE objects by lower-case name, and which of them is the
// document's current output (none: its main stream). They live with the
// document, across events, and are deleted with it.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "host/core/status.h"

struct Object;

class TagsetStreams {
 public:
  TagsetStreams() = default;
  TagsetStreams(const TagsetStreams&) = delete;
  TagsetStreams& operator=(const TagsetStreams&) = delete;
  ~TagsetStreams();

  // The stream of a name, or null.
  Object* find(std::string_view name) const;
  // The stream of a name, made when there is none.
  Status make(std::string_view name, Object** stream);
  // Deletes the stream of a name (the caller has made it not current).
  void remove(std::string_view name);
  const std::map<std::string, Object*>& all() const { return streams_; }

  // The size of a stream's text in bytes (0 for none).
  static double size(Object* stream);

  Object* current = nullptr;  // the current output when it is one of these

 private:
  std::map<std::string, Object*> streams_;
};
