// PRINTER.DOCUMENT's images (image_events.h).
#include "destinations/printer/document/image_events.h"

#include <new>
#include <string_view>

#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/placed_images.h"
#include "destinations/printer/pages/placement.h"

namespace {
// The first item is the reference whatever attribute it carries (graph_files.cpp sends it under
// 0); with no items, or a first item that is not text, the reference is empty.
std::string_view reference_of(int32_t count, AttributeItem* items) {
  return count > 0 && items[0].type == ty::text ? items[0].text_view() : std::string_view{};
}

// Null both when there is no list of placed images and when adding to it throws, so that the
// exception stops here; psodoc_image fails the document as out of memory in either case.
PsoEnvImage* new_image(PsoDocData* d) {
  PlacedImages* placed = pso_placed_images(d);
  if (!placed) return nullptr;
  try {
    return &placed->add();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

YOL_METHOD(psodoc_image) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (!d->globals) return 0;
  PsoEnvImage* image = new_image(d);
  if (!image) return gen_frame(&d->failed, st::out_of_memory);
  // A picture that cannot be read has been reported; nothing stands in the flow.
  if (!pso_load_image(d->globals, self->pool, reference_of(count, items), *image)) return 0;
  // The paragraph is formatted under the normal placement state; the caller's state is put back
  // before the status is answered, so a failed paragraph does not leave it changed.
  const int32_t state = d->placement_state;
  d->placement_state = placestate::normal;
  // The reference is the engine's own: the paragraph keeps it as it is.
  const Status s = send(self, sel::format_paragraph,
                        item_text(attr::cell_text, std::string_view(image->reference, sizeof image->reference)),
                        item_i32(attr::text_flags, genflag::formatted));
  d->placement_state = state;
  return gen_frame(&d->failed, s);
}
