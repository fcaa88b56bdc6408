// The events the reader task hands over at once: each event's record copied,
// with every text it holds, into blocks the batch owns, so the records stay
// valid after the library's callback returns, until the batch is cleared.
// Handing events over in batches spares the two tasks a meeting per event.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/xmllib/xml_library.h"

class EventBatch {
 public:
  struct Entry {
    int32_t code;
    const void* record;
  };
  // Appends an event, its record (of the library's kinds, or null) copied.
  void add(int32_t code, const void* record);
  bool full() const { return entries_.size() >= kMaxEvents || bytes_ >= kMaxBytes; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const Entry& operator[](size_t i) const { return entries_[i]; }
  // Forgets the events; the blocks are kept for the next batch.
  void clear();

 private:
  static constexpr size_t kMaxEvents = 1024;
  static constexpr size_t kMaxBytes = 1 << 20;
  static constexpr size_t kBlock = 64 * 1024;
  void* take(size_t size);
  const XmlText* text(const XmlText* t);
  const XmlNamespace* name_space(const XmlNamespace* ns);
  const void* element(const XmlElement* e);
  const void* copy(const void* record);
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t current_ = 0;
  size_t used_ = 0;
  size_t bytes_ = 0;
};
