// What a measured table hands its rows at its end, and what a row hands its
// cells: the positional items of `render`, the column work array and the
// span records that carry a cell spanning several rows into the rows below.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "destinations/measured/document/measured_state.h"
#include "host/classes/classes.h"

// A cell that spans rows leaves one in the work array at its first column;
// every later row it covers announces the columns from it, and the row that
// sees it done frees it.
struct MeasSpan {
  int32_t right = 0;        // right edge, twips
  int32_t background = 0;   // colour index
  std::array<int32_t, 4> borders{};
  char vjust = 'c';
  int32_t rows_left = 0;    // rows still to cover
  int32_t columns = 1;      // columns covered
  int32_t done = 0;
  std::array<int32_t, 4> margins{};  // left, right, top, bottom
  char just = 'l';
  int32_t foreground = 0, italic = 0, bold = 0, size = 0;
  std::string text;
};

// The column work array: one entry per column, a span record or null. It
// owns its records: whatever path a table's end leaves by, they are freed.
class MeasColumns {
 public:
  explicit MeasColumns(size_t columns) : slots_(columns, nullptr) {}
  ~MeasColumns() { clear(); }
  MeasColumns(const MeasColumns&) = delete;
  MeasColumns& operator=(const MeasColumns&) = delete;
  size_t size() const { return slots_.size(); }
  MeasSpan* at(size_t column) const { return column < slots_.size() ? slots_[column] : nullptr; }
  // A new record at a column (one standing there is replaced); null without memory.
  MeasSpan* make(size_t column);
  // Frees the records marked done.
  void free_done();
  void clear();
  int32_t live() const;

 private:
  std::vector<MeasSpan*> slots_;
};

// The positional items of a row's render, in their order.
namespace rowitem {
constexpr int32_t section = 0, kept = 1, environment = 2, columns = 3, leading = 4, x = 5, table = 6, kind = 7;
constexpr int32_t count = 8;
}  // namespace rowitem
// Row kinds: a page row; spacing digits ignored.
namespace rowkind {
constexpr int32_t page = 0x1, ignore_digits = 0x2;
}

// The positional items of a cell's render.
namespace cellitem {
constexpr int32_t section = 0, unused = 1, position = 2, environment = 3, columns = 4, x = 5, table = 6, row = 7,
                  rule_row = 8, spacer = 9, added = 10, page_row = 11;
constexpr int32_t count = 12;
}  // namespace cellitem

// How many tables `width` wide stand side by side: of the `asked`, as many
// as the body's width holds with 720 twips between them; one for a table of
// no width (or when one is asked for).
int32_t meas_side_by_side(int32_t asked, int32_t width, int32_t body);

// The answer of a cell that has no visible column in the current panel.
constexpr Status kMeasCellHidden = 1;

// The int32 of a positional item, `fallback` past the end.
int32_t meas_item_int(int32_t count, const AttributeItem* items, int32_t at, int32_t fallback = 0);
// The object or pointer of a positional item, null past the end.
Object* meas_item_obj(int32_t count, const AttributeItem* items, int32_t at);
MeasColumns* meas_item_columns(int32_t count, const AttributeItem* items, int32_t at);

// Fires an event that carries the measured values set_measured gave (the
// document's override block) as its style, then clears them: the next
// event must not see a cell's width or a row's height.
Status meas_fire_measured(Object* document, std::string_view event, Fire how, std::span<AttributeItem> more = {});

// The finish of an event that meas_fire_measured started: its start closed
// its own style already, so the finish leaves the style stack alone.
Status meas_finish_measured(Object* document, std::string_view event);

// A column a span from above covers, announced as a cell with the record's
// values ("cell_render"); with `full`, all twelve values and its text.
Status meas_announce_span(Object* document, const MeasSpan& span, bool full);
