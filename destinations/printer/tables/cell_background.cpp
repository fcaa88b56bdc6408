// A printer cell's background picture (cell_background.h).
#include "destinations/printer/tables/cell_background.h"

#include <string>
#include <string_view>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"

#include "host/core/narrowing.h"

namespace {
constexpr int32_t kStretch = 1;
constexpr size_t kDigitsAt = 3;

// The picture the style's background item refers to, or null when the item is absent, not text,
// too short or undecodable. `prefix` is set only on success and views the item's own text, so it
// must not outlive that text.
const ImageRecord* style_image(AttributeItem* style, std::string_view* prefix) {
  const AttributeItem* it = style ? gen_slot_item(style, attr::background_image) : nullptr;
  if (!it || it->type != ty::text) return nullptr;
  const std::string_view text = it->text_view();
  uint64_t handle = 0;
  // The length test comes first, so decoding never starts on a text shorter than a whole
  // reference.
  if (text.size() < static_cast<size_t>(esc::kReference) || !get_encoded(text.data() + kDigitsAt, &handle))
    return nullptr;
  *prefix = text.substr(0, kDigitsAt);
  return static_cast<const ImageRecord*>(gen_ref_image(handle));
}
}  // namespace

Status pso_cell_background_image(PageGlobals* g, AttributeItem* style, const CellArea& area) {
  std::string_view prefix;
  const ImageRecord* image = style_image(style, &prefix);
  if (!image || area.width <= 0 || area.height <= 0) return 0;
  // Size and scale mode change on a copy, since other users of the picture share the original
  // record.
  ImageRecord copy = *image;
  copy.scale_mode = kStretch;
  copy.requested_width = area.width;
  copy.requested_height = area.height;
  const uint64_t handle = gen_ref_add_image(&copy);
  std::string reference(prefix);
  // Lengthened before the new handle is written over the digits after the prefix.
  reference.resize(static_cast<size_t>(esc::kReference));
  set_encoded(reference.data() + kDigitsAt, handle);
  // The line goes at the area's bottom edge: top 100 and height 40 give 140.
  const Status s = put_line(g, reference.data(), size32(reference.size()), area.x,
                            area.top + area.height, style);
  // Runs on failure too, so the temporary handle doesn't outlive this call.
  gen_ref_forget_image(handle);
  return s;
}
