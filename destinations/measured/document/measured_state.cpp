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

// Asked at every cell: a class name is compared by its length first, then its bytes.
MeasuredDocData* meas_doc(Object* document) {
  if (!document || !document->cls || meas_doc_offset() == 0) return nullptr;
  for (const ClassRecord* c = document->cls; c; c = c->parent)
    if (c->layout->name == std::string_view("MEASURED.DOC"))
      return reinterpret_cast<MeasuredDocData*>(reinterpret_cast<char*>(document) + sizeof(Object) +
                                                meas_doc_offset());
  return nullptr;
}

namespace {
// The field a name the tagset wrote names, or -1. Tagsets write the names
// in lower case, as they are listed: those are found by a plain compare,
// and only a name in other letters is compared without regard to case.
int32_t field_of(std::string_view wanted) {
  for (size_t i = 0; i < kMeasStateNames.size(); ++i)
    if (wanted == kMeasStateNames[i]) return static_cast<int32_t>(i);
  for (size_t i = 0; i < kMeasStateNames.size(); ++i)
    if (wanted.size() == kMeasStateNames[i].size() &&
        strncasecmp(wanted.data(), kMeasStateNames[i].data(), wanted.size()) == 0)
      return static_cast<int32_t>(i);
  return -1;
}
}  // namespace

Status meas_state_resolver(void* data, const char* name, int32_t length, const char** text, int32_t* text_length) {
  auto* d = static_cast<MeasuredDocData*>(data);
  if (!d || !name || length <= 0) return st::bad_item;
  if (const int32_t i = field_of(std::string_view(name, static_cast<size_t>(length))); i >= 0) {
    int32_t value = 0;
    if (d->state)
      std::memcpy(&value, reinterpret_cast<const char*>(d->state) + static_cast<size_t>(i) * sizeof(int32_t),
                  sizeof value);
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
  // Asked for every item of every cell's measured values: a switch, not a scan.
  switch (id) {
    case attr::horizontal_justify:
    case attr::vertical_justify:
    case attr::background_color:
    case attr::foreground_color:
    case attr::style_width:
    case attr::height_alias:
    case attr::font_size:
    case attr::font_weight:
    case attr::font_style:
    case attr::row_layout:
    case attr::margin_left:
    case attr::margin_right:
    case attr::margin_top:
    case attr::margin_bottom: return gen_slot_by_id[static_cast<size_t>(id - kFirstSlotId)];
    default: return -1;
  }
}

Status meas_fire(Object* document, std::string_view event, Fire how, std::span<AttributeItem> more) {
  if (!document) return st::bad_item;
  MeasItems items(more.size() + 2);
  items.push(item_text(0, event));
  if (how == Fire::start) items.push(item_i32(attr::empty, 1));
  if (how == Fire::finish) items.push(item_i32(attr::finish, 1));
  items.append(more);
  return send(document, sel::event_out, items.span());
}
