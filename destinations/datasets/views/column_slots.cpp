// Column values into the slots of an observation buffer.
#include "destinations/datasets/views/column_slots.h"

#include <algorithm>
#include <cstring>

#include "destinations/datasets/views/ds_view.h"
#include "host/formats/format_values.h"

namespace {
// Plans where column values sit in an observation buffer and then fills that buffer row by row.
// lay_out_slots walks the linked columns and asks slot_for_column for a kind, a length and an
// offset, moving one running offset along; its end value is the buffer size a caller must
// allocate. clear_slots and slot_convert then write at those offsets without checking the buffer,
// so they rely on the layout having been made first.
constexpr int32_t kInt16 = 2, kInt32 = 3, kInt64 = 4;

// The slot kind of a column, false for a kind a data set cannot hold.
bool slot_kind(const ColumnRecord* c, SlotKind* kind) {
  switch (c->type) {
    case coltype::byte: case coltype::zero_text: *kind = SlotKind::bytes; return true;
    case coltype::counted: *kind = SlotKind::counted; return true;
    case coltype::handle: *kind = SlotKind::handle; return true;
    case kInt16: case kInt32: case kInt64: *kind = SlotKind::integer; return true;
    case coltype::number: *kind = SlotKind::real; return true;
    default: return false;
  }
}

int32_t slot_length(const ColumnRecord* c, SlotKind kind) {
  switch (kind) {
    case SlotKind::bytes: case SlotKind::counted: return std::max(c->width, 0);
    case SlotKind::handle: return std::max(c->format_width, 0);
    case SlotKind::real: return c->width > 0 && c->width < 8 ? c->width : 8;  // a shorter double keeps its width
    // Two-, four- and eight-byte integers alike need 8 bytes, because slot_convert stores them as
    // a double.
    case SlotKind::integer: return 8;
  }
  return 0;
}

bool visible(const OutputColumnMask* mask, int32_t index) {
  // A column past the end of the mask is visible: with a mask of length 3, index 3 is shown.
  return !mask || !mask->bytes || index >= mask->length || mask->bytes[index] != 0;
}

double integer_at(const uint8_t* at, int32_t type) {
  if (type == kInt16) {
    int16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  if (type == kInt32) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  int64_t v;
  std::memcpy(&v, at, sizeof v);
  return static_cast<double>(v);
}
}  // namespace

bool slot_for_column(const ColumnRecord* c, int32_t* offset, ColumnSlot* out) {
  SlotKind kind{};
  if (!slot_kind(c, &kind)) return false;
  const int32_t length = slot_length(c, kind);
  // Rounds up to a multiple of 8: after a 13-byte text a number starts at 16, while an offset of
  // 16 stays.
  if (length > 0 && slot_numeric(kind)) *offset = (*offset + 7) / 8 * 8;
  *out = {c, *offset, std::max(length, 0), kind};
  *offset += out->length;
  return true;
}

Status lay_out_slots(Pool* pool, const ColumnRecord* first, int32_t limit, const OutputColumnMask* mask,
                     ColumnSlots* out, const ColumnRecord** refused) {
  *out = {};
  *refused = nullptr;
  out->slots = static_cast<ColumnSlot*>(pool_alloc(pool, int64_t{std::max(limit, 1)} * sizeof(ColumnSlot)));
  if (!out->slots) return st::out_of_memory;
  int32_t offset = 0, index = 0;
  // The index counts hidden columns too, so it stays in step with the mask, and the limit bounds
  // columns visited, not slots made.
  for (const ColumnRecord* c = first; c && index < limit; c = c->next, ++index) {
    if (!visible(mask, index)) continue;
    ColumnSlot slot{};
    if (!slot_for_column(c, &offset, &slot)) {
      *refused = c;
      return st::bad_item;
    }
    if (slot.length > 0) out->slots[out->count++] = slot;
  }
  out->bytes = offset;
  return 0;
}

void clear_slots(const ColumnSlot* slots, int32_t n, uint8_t* buffer) {
  const double missing = host_missing_value('.');
  for (int32_t i = 0; i < n; ++i) {
    const ColumnSlot& g = slots[i];
    if (!g.column) continue;
    // Numeric lengths are 1 to 8, so this copy never reads past the double.
    if (slot_numeric(g.kind)) std::memcpy(buffer + g.offset, &missing, static_cast<size_t>(g.length));
    else std::memset(buffer + g.offset, ' ', static_cast<size_t>(g.length));
  }
}

void slot_convert(const ColumnSlot& g, const uint8_t* row, uint8_t* buffer, Object* strings) {
  const uint8_t* at = row + g.column->row_offset;
  uint8_t* slot = buffer + g.offset;
  char* text = reinterpret_cast<char*>(slot);
  const char* bytes = reinterpret_cast<const char*>(at);
  switch (g.kind) {
    // The search for the terminator stops at the slot's length, so a text filling its whole width
    // needs none.
    case SlotKind::bytes: ds_fill_text(text, g.length, {bytes, strnlen(bytes, static_cast<size_t>(g.length))}); return;
    case SlotKind::counted: {
      int32_t n = 0;
      // The length is a 4-byte count just before the text. For an 8-byte slot a count of 12 is cut
      // to 8, and -1 becomes 0, giving blanks.
      std::memcpy(&n, at - sizeof n, sizeof n);
      ds_fill_text(text, g.length, {bytes, static_cast<size_t>(std::clamp(n, 0, g.length))});
      return;
    }
    case SlotKind::handle: {
      StringHandle h = nullptr;
      std::memcpy(&h, at, sizeof h);
      ds_fill_text(text, g.length, ds_handle_text(strings, h, static_cast<size_t>(g.length)));
      return;
    }
    case SlotKind::integer: {
      const double number = integer_at(at, g.column->type);
      std::memcpy(slot, &number, sizeof number);
      return;
    }
    case SlotKind::real: std::memcpy(slot, at, static_cast<size_t>(g.length)); return;
  }
}
