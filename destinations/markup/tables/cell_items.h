// The items a markup cell's start reads, found in one walk of its chain (the
// cell's items and the row's, table's and caller's behind them): the first
// item of each id the cell reads, as ChainItems would find it, without a
// walk or an index built for each id.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "destinations/generic/include/tables/chain_items.h"
#include "host/assert.h"

constexpr auto kMarkupCellIds = chain_ids(
    attr::element_event, attr::name, attr::label, attr::column_label, attr::value_byte_length, attr::column_position,
    attr::format_width, attr::decimals_code, attr::value_type, attr::unformatted_type, attr::raw_value,
    attr::raw_length, attr::event_row, attr::event_data_row, attr::reference_out, attr::first_skipped,
    attr::cell_text, attr::word_mode, attr::print_directives, attr::control, attr::no_wrap, attr::format_name_text,
    attr::raw_text_length, attr::raw_text, attr::unformatted_length, attr::alt_text, attr::long_desc, attr::abbrev,
    attr::acronym, attr::first_stacked_value, attr::last_stacked_value, attr::prefix, attr::next_merged_text);

class MarkupCellItems : public ChainReads<MarkupCellItems> {
 public:
  static constexpr size_t kIds = kMarkupCellIds.ids.size();

  MarkupCellItems(int32_t count, AttributeItem* items) {
    found_.fill(nullptr);
    size_t left = kIds;
    gen_walk_items(
        count, items,
        [&](AttributeItem& it) {
          const size_t k = kMarkupCellIds.slot(it.id);
          if (k == kIds || found_[k]) return false;
          found_[k] = &it;
          return --left == 0;
        },
        sieve());
  }

  // The first item of an id the cell reads, or null.
  AttributeItem* find(int16_t id) const {
    const size_t k = kMarkupCellIds.slot(id);
    YOL_ASSERT(k < kIds);
    return k < kIds ? found_[k] : nullptr;
  }

 private:
  static constexpr uint64_t sieve() {
    uint64_t bits = 0;
    for (int16_t id : kMarkupCellIds.ids) bits |= gen_id_sieve({id});
    return bits;
  }
  std::array<AttributeItem*, kIds> found_;
};
