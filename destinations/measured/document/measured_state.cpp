// The state record as the tagset reads it, the override block's slots, and
// the one way this module fires an event.
#include "destinations/measured/document/measured_state.h"

#include <strings.h>

#include <charconv>
#include <cstring>
#include <vector>

#include "host/classes/methods.h"

int32_t& meas_doc_offset() {
  static int32_t offset = 0;
  return offset;
}

MeasuredDocData* meas_doc(Object* document) {
  if (!document || !document->cls || meas_doc_offset() == 0) return nullptr;
  for (const ClassRecord* c = document->cls; c; c = c->parent)
    if (c->layout->name == "MEASURED.DOC")
      return reinterpret_cast<MeasuredDocData*>(reinterpret_cast<char*>(document) + sizeof(Object) +
                                                meas_doc_offset());
  return nullptr;
}

Status meas_state_resolver(void* data, const char* name, int32_t length, const char** text, int32_t* text_length) {
  auto* d = static_cast<MeasuredDocData*>(data);
  if (!d || !name || length <= 0) return st::bad_item;
  const std::string_view wanted(name, static_cast<size_t>(length));
  for (size_t i = 0; i < kMeasStateNames.size(); ++i) {
    if (wanted.size() != kMeasStateNames[i].size() ||
        strncasecmp(wanted.data(), kMeasStateNames[i].data(), wanted.size()) != 0)
      continue;
    int32_t value = 0;
    if (d->state) std::memcpy(&value, reinterpret_cast<const char*>(d->state) + i * sizeof(int32_t), sizeof value);
    // Read at every cell, several fields each: no formatted print.
    const auto end = std::to_chars(std::begin(d->text_buffer), std::end(d->text_buffer), value).ptr;
    *text = d->text_buffer;
    *text_length = static_cast<int32_t>(end - d->text_buffer);
    return 0;
  }
  // A name of no field reads as empty, as every dynamic variable no one set.
  *text = "";
  *text_length = 0;
  return 0;
}

int32_t meas_override_slot(int32_t id) {
  constexpr int16_t kMeasured[] = {attr::horizontal_justify, attr::vertical_justify, attr::background_color,
                                   attr::foreground_color,   attr::style_width,      attr::height_alias,
                                   attr::font_size,          attr::font_weight,      attr::font_style,
                                   attr::row_layout,         attr::margin_left,      attr::margin_right,
                                   attr::margin_top,         attr::margin_bottom};
  for (int16_t m : kMeasured)
    if (m == id) return gen_slot_by_id[static_cast<size_t>(id - kFirstSlotId)];
  return -1;
}

Status meas_fire(Object* document, std::string_view event, Fire how, std::span<AttributeItem> more) {
  if (!document) return st::bad_item;
  std::vector<AttributeItem> items;
  items.reserve(more.size() + 2);
  items.push_back(item_text(0, event));
  if (how == Fire::start) items.push_back(item_i32(attr::empty, 1));
  if (how == Fire::finish) items.push_back(item_i32(attr::finish, 1));
  items.insert(items.end(), more.begin(), more.end());
  return send(document, sel::event_out, std::span(items));
}
