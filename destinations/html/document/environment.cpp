// HTML.ENVIRONMENT: the text destinations' environment, with font sizes given
// as a number (1 to 7, the HTML font sizes) written as CSS size words.
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/generic/include/text/font_size_words.h"
#include "destinations/html/classes.h"
#include "host/classes/methods.h"

namespace {
// A failure of the inherited resolution is answered (out of memory, most
// likely): an environment that did not resolve is not handed out.
Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  const bool generic_switch = genenv_data(self)->raw != 0;
  if (Status s = wobmth(self, context->parent, selector, count, items); failed(s)) return s;
  // The cell style and font markup kept for the old values no longer hold.
  for (int32_t slot : {envslot::cell_keep, envslot::cell_start_text, envslot::cell_end_text}) {
    AttributeItem& kept = genenv_data(self)->resolved[slot];
    const int16_t id = kept.id;
    kept = AttributeItem{};
    kept.id = id;
  }
  genio_font_size_words(genenv_data(self), generic_switch, genio_env(self)->setting != 0);
  return 0;
}

// A new that fails hands back no object: the text-output level answers a
// failing resolve with the environment still made, so it is deleted here.
Status env_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
               Callable*) {
  Status s = call_fixed(self, context->parent, selector, count, items);
  if (failed(s) && count > 0 && items[0].type == ty::object && items[0].v.obj) {
    send(items[0].v.obj, sel::delete_);
    items[0].v.obj = nullptr;
  }
  return s;
}

constexpr Method kMethods[] = {{sel::new_, env_new, Bind::class_method}, {sel::resolve, env_resolve, Bind::instance}};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

Status htmenv(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "ENVIRONMENT", "GENIO.ENVIRONMENT", kModules, {}, int32_t(sizeof(GenioEnvData))},
                     kMethods);
}
