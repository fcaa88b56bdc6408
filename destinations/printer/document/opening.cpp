// The document style's opening, closing and page background (opening.h).
#include "destinations/printer/document/opening.h"

#include <string_view>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/placement.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"

namespace {
constexpr std::string_view kContainer = "Container";  // the style element of the opening and closing texts
constexpr int32_t kImageNewPageFirst = 0x1;

// A text the document's resolved style gives for `id`; empty when none.
std::string_view style_text(const PsoDocData* d, int32_t id) {
  AttributeItem* record = d->record;
  const AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  return it && it->type == ty::text ? it->text_view() : std::string_view{};
}

// The style's resolved picture text is the engine's own: its image reference
// is kept as it is.
Status put_style_image(Object* doc, PsoDocData* d, std::string_view image, int32_t flags) {
  GenString text{};
  Status s = set_gen_string(nullptr, doc->pool, &text, image.data(), size32(image.size()), kNoSplit,
                            genflag::formatted);
  if (!failed(s)) s = put_image(d->globals, &text, flags);
  free_gen_string(doc->pool, &text);
  return s;
}

Status put_style_text(Object* doc, std::string_view text) {
  return send(doc, sel::format_paragraph, item_text(attr::cell_text, text), item_text(attr::style, kContainer));
}

// The picture starts a page of its own when pages are started explicitly.
int32_t opening_image_flags(const PsoDocData* d) {
  if (!d->adapter) return 0;
  AttributeItem explicit_pages = item_i32(attr::startpage_option, 0);
  if (failed(send(d->adapter, sel::get_attrs, explicit_pages))) return 0;
  return item_int(explicit_pages) > 0 ? kImageNewPageFirst : 0;
}

// The page background of the style: its colour on every level from the
// current one down to the page, its picture kept to be painted on each page.
Status take_background(Object* doc, PsoDocData* d) {
  const int32_t colour = record_slot_colour(d->record, envslot::background_color);
  if (colour >= 0)
    for (int32_t k = d->globals->minipage_depth; k >= 0; --k) d->levels[k].background = colour;
  const std::string_view picture = style_text(d, attr::background_image);
  if (picture.size() < esc::kReference) return 0;
  return set_gen_string(nullptr, doc->pool, &d->background_image, picture.data(),
                        size32(picture.size()), kNoSplit, genflag::formatted);
}
}  // namespace

Status pso_opening(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  Status s = take_background(doc, d);
  if (failed(s)) return s;
  d->placement_state = placestate::normal;
  const PsoLevel& l = pso_level(d);
  if (d->next_page_number - 1 > 1 || l.real_items > 0) return 0;  // the first page already holds content
  if (const std::string_view image = style_text(d, attr::preimage); !image.empty())
    s = put_style_image(doc, d, image, opening_image_flags(d));
  const std::string_view text = style_text(d, attr::pretext);
  if (failed(s) || text.empty()) return s;
  d->pre_text = 1;
  s = put_style_text(doc, text);
  if (!failed(s)) s = send(doc, sel::flush);
  d->pre_text = 0;
  return s;
}

Status pso_closing(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->globals) return 0;
  d->placement_state = placestate::normal;
  Status s = 0;
  if (const std::string_view text = style_text(d, attr::posttext); !text.empty()) s = put_style_text(doc, text);
  if (const std::string_view image = style_text(d, attr::postimage); !failed(s) && !image.empty())
    s = put_style_image(doc, d, image, 0);
  return s;
}
