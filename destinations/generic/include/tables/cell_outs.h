// The out items of a cell's start as a relay layer answers them: see
// CellRecord (destinations/generic/include/tables/cell_record.h), whose
// hand-on says where they are.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/core/ids.h"

inline bool is_cell_out_item(const AttributeItem& it) {
  return it.id == attr::result_object || it.id == attr::largest_row_span;
}

// Calls `answer` on every item of the cell's out ids (result_object,
// largest_row_span) in a list's own array: a layer answers them where its
// sender put them, not behind the continuation.
template <class Answer>
void each_cell_out_item(int32_t count, AttributeItem* items, Answer&& answer) {
  for (int32_t i = 0; i < count; ++i)
    if (is_cell_out_item(items[i])) answer(items[i]);
}

// The out items (result_object, largest_row_span) of the list a layer
// received, which it answers where its sender put them once the cell is
// made: the list's first items when its sender said so as it handed the
// record on in that list, else found by a walk of the list's own array. A
// layer takes them before it hands the record on itself.
class CellOuts {
 public:
  CellOuts(AttributeItem* items, int32_t count, int32_t leading) : items_(items), count_(count), leading_(leading) {}
  template <class Answer>
  void each(Answer&& answer) const;

 private:
  AttributeItem* items_;
  int32_t count_;
  int32_t leading_;  // how many first items are all of them; -1: walk the list
};

template <class Answer>
void CellOuts::each(Answer&& answer) const {
  if (leading_ < 0) return each_cell_out_item(count_, items_, answer);
  for (int32_t k = 0; k < leading_; ++k) answer(items_[k]);
}
