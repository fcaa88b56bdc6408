// CellMeasureMemo (cell_measure_memo.h).
#include "destinations/generic/tables/cell_measure_memo.h"

#include <cstring>

namespace {
// Keeps a small ring of measured texts for each column place. A caller builds a key, looks it up
// with find and, on a miss, calls keep and fills in the entry it returns. Columns beyond the
// places wrap round, so 17 shares with 1, and the key alone tells their texts apart.
size_t place_of(int32_t column) {
  return static_cast<size_t>(column < 0 ? 0 : column) % CellMeasureMemo::kColumns;
}
}  // namespace

bool CellMeasureMemo::Key::operator==(const Key& o) const {
  return length == o.length && std::memcmp(shape.data(), o.shape.data(), length) == 0 && conditions == o.conditions;
}

bool CellMeasureMemo::make_key(const Conditions& conditions, std::string_view text, bool digits_alike, Key* key) {
  if (text.size() > kLongest) return false;
  key->conditions = conditions;
  key->length = static_cast<uint32_t>(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    key->shape[k] = digits_alike && c >= '0' && c <= '9' ? '0' : c;
  }
  return true;
}

MeasuredPlain* CellMeasureMemo::find(const Key& key, int32_t column) {
  if (!enabled_) return nullptr;
  for (Entry& e : entries_[place_of(column)])
    if (e.used && e.key == key) {
      ++found_;
      return &e.value;
    }
  return nullptr;
}

MeasuredPlain& CellMeasureMemo::keep(const Key& key, int32_t column) {
  const size_t place = place_of(column);
  uint8_t& next = next_[place];
  Entry& e = entries_[place][next];
  next = static_cast<uint8_t>((next + 1) % kWays);
  e.used = true;
  e.key = key;
  // The entry already counts as used under this key, so the caller must fill in the measure before
  // the next find.
  e.value = MeasuredPlain{};
  return e.value;
}

CellMeasureMemo& cell_measure_memo() {
  thread_local CellMeasureMemo memo;
  return memo;
}
