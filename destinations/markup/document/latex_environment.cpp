// LATEX.ENVIRONMENT: the environment of a LaTeX document. It resolves its
// style as the text-output environment does and then puts LaTeX text in the
// slots a LaTeX tagset reads (latex_style.h); its style's background colour
// is kept whatever the style sheet switch says.
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/document/latex_style.h"
#include "host/classes/methods.h"

namespace {
constexpr int32_t kLastSlot = 106;

Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  GenioEnvData* e = genio_env(self);
  for (int32_t slot = 1; slot <= kLastSlot; ++slot) {
    const std::optional<std::string> text = latex_slot_text(slot, e->specified[slot]);
    if (!text) continue;
    AttributeItem& out = e->resolved[slot];
    const char* kept = text->empty() ? "" : genio_keep_text(self->pool, &e->texts, *text);
    if (!kept) return st::out_of_memory;
    if (!out.id) out.id = gen_slot_id(slot);
    out.type = ty::text;
    out.v.i64 = 0;
    out.v.counted.len = static_cast<uint16_t>(text->size() > 0xFFFE ? 0xFFFE : text->size());
    out.p.text = kept;
  }
  return 0;
}

// The style's background colour goes into its slot even where the inherited
// set-up leaves it to a style sheet.
Status env_set_style(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  const Status inherited = wobmth(self, context->parent, selector, count, items);
  if (failed(inherited)) return inherited;
  Object* style = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!style || EventItems(count, items).i32(attr::raw, 0) != 0) return inherited;
  AttributeItem ask[] = {item_of(attr::background_color, ty::v64), item_of(0, ty::pointer)};
  if (Status s = send(style, sel::export_style, std::span(ask)); failed(s)) return s;
  if (ask[0].status > 0) return inherited;
  AttributeItem& slot = genio_env(self)->specified[envslot::background_color];
  slot.id = attr::background_color;
  slot.type = ty::v64;
  slot.v = ask[0].v;
  slot.p = ask[0].p;
  return inherited;
}

constexpr Method kMethods[] = {
    {sel::resolve, env_resolve, Bind::instance},
    {sel::set_style, env_set_style, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status ltxenv(ClassRequest* request) {
  return setup_class(request,
                     {"LATEX", "ENVIRONMENT", "GENIO.ENVIRONMENT", kModules, {}, int32_t(sizeof(GenioEnvData))},
                     kMethods);
}
