#include "host/services/by_titles.h"

#include <algorithm>
#include <cstdint>

#include "host/classes/methods.h"

namespace {
constexpr size_t kMostRoom = 0xFFFF;  // the longest text an item counts
constexpr size_t kFirstRoom = 1024;

// One offer of `text` with `room` bytes; the answer's length in *length.
Status offer(Object* by_group, std::string* buffer, size_t length, size_t room, size_t* answered) {
  buffer->resize(room);
  AttributeItem piece = item_of(0, ty::text);
  piece.p.ptr = buffer->data();
  piece.v.counted.len = static_cast<uint16_t>(length);
  piece.v.counted.cap = static_cast<uint16_t>(room);
  const Status s = send(by_group, sel::bytitle, piece);
  *answered = piece.v.counted.len;
  return s;
}
}  // namespace

Status xbytitl(Object* by_group, std::string* text) {
  if (!by_group || !text) return 0;
  if (text->size() >= kMostRoom) return st::no_fit;  // a text no item can carry
  size_t room = std::min(kMostRoom, std::max(kFirstRoom, text->size() * 2));
  for (;;) {
    std::string buffer = *text;
    size_t answered = 0;
    const Status s = offer(by_group, &buffer, text->size(), room, &answered);
    if (failed(s)) return s;
    // An answer that fills the room may have been cut: offered again with more.
    if (answered < room) {
      buffer.resize(answered);
      *text = std::move(buffer);
      return s;
    }
    if (room == kMostRoom) return st::no_fit;  // a text no item can carry
    room = std::min(kMostRoom, room * 4);
  }
}
