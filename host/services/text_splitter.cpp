#include "host/services/text_splitter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
struct Text {
  const char* p;
  int32_t n;
  char split;  // 0: none
  char delim;  // 0: none
};

Text view(int32_t flags, const char* text, int32_t length) {
  Text t{text ? text : "", 0, static_cast<char>(flags & ztx::split_char_mask), 0};
  t.n = length < 0 ? static_cast<int32_t>(std::strlen(t.p)) : length;
  const unsigned char first = t.n > 0 ? static_cast<unsigned char>(t.p[0]) : ' ';
  if ((flags & ztx::delimited) && first != ' ' && !std::isalnum(first)) t.delim = t.p[0];
  return t;
}

// The end of the part that begins at `from`: the next delimiter, or the end.
int32_t part_end(const Text& t, int32_t from) {
  if (!t.delim) return t.n;
  for (int32_t i = from; i < t.n; ++i)
    if (t.p[i] == t.delim) return i;
  return t.n;
}

// A piece of the part may end at i (before i): before a blank, or after the split character.
bool may_end_at(const Text& t, int32_t i) { return t.p[i] == ' ' || (t.split && t.p[i - 1] == t.split); }

int32_t skip_blanks(const Text& t, int32_t i, int32_t end) {
  while (i < end && t.p[i] == ' ') ++i;
  return i;
}

int32_t strip(const Text& t, int32_t from, int32_t to) {
  while (to > from && t.p[to - 1] == ' ') --to;
  return to;
}

// The longest unit of one part.
int32_t longest_unit(const Text& t, int32_t from, int32_t end) {
  int32_t best = 0, unit = 0;
  for (int32_t i = from; i < end; ++i) {
    if (t.p[i] == ' ') {
      unit = 0;
      continue;
    }
    best = std::max(best, ++unit);
    if (t.split && t.p[i] == t.split) unit = 0;
  }
  return best;
}
}  // namespace

int32_t ztxmtl(int32_t flags, const char* text, int32_t length) {
  const Text t = view(flags, text, length);
  int32_t best = 0;
  int32_t from = t.delim ? 1 : 0;
  while (from <= t.n) {
    const int32_t end = part_end(t, from);
    best = std::max(best, longest_unit(t, from, end));
    from = end + 1;
  }
  return best;
}

void ztxnext(int32_t flags, const char* text, int32_t length, int32_t width, int32_t* state, int32_t* start,
             int32_t* end, int32_t* piece_length) {
  const Text t = view(flags, text, length);
  int32_t w = std::max(width, 1);
  if (flags & ztx::whole_units) w = std::max(w, ztxmtl(flags, text, length));
  int32_t pos = std::clamp(*state, 0, t.n);
  if (pos == 0 && t.delim) pos = 1;
  const int32_t part = part_end(t, pos);
  pos = skip_blanks(t, pos, part);
  int32_t stop = part;
  if (part - pos > w) {
    stop = pos + w;
    for (int32_t i = pos + w; i > pos; --i)
      if (may_end_at(t, i)) {
        stop = i;
        break;
      }
  }
  *start = pos;
  *piece_length = strip(t, pos, stop) - pos;
  *end = stop;
  int32_t next = skip_blanks(t, stop, part);
  // A delimiter at the very end begins no further part.
  if (next == part && t.delim && part < t.n) next = part + 1;
  *state = next >= t.n ? -1 : next;
}
