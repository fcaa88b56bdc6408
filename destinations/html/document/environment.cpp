// HTML.ENVIRONMENT: the text destinations' environment, with font sizes given
// as a number (1 to 7, the HTML font sizes) written as CSS size words.
#include <array>
#include <string_view>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/environment.h"
#include "destinations/html/classes.h"
#include "host/methods.h"

namespace {
constexpr std::array<std::string_view, 7> kSizeWords = {"xx-small", "x-small", "small",   "medium",
                                                        "large",    "x-large", "xx-large"};

// A whole number, or -1 for a text that is not one.
int64_t whole_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return -1;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

Status env_resolve(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  // The cell style and font markup kept for the old values no longer hold.
  for (int32_t slot : {envslot::cell_keep, envslot::cell_start_text, envslot::cell_end_text}) {
    AttributeItem& kept = genenv_data(self)->resolved[slot];
    const int16_t id = kept.id;
    kept = AttributeItem{};
    kept.id = id;
  }
  AttributeItem& size = genenv_data(self)->resolved[envslot::font_size];
  int64_t n = -1;
  if (size.type == ty::text) n = whole_number(size.text_view());
  else if (gen_slot_set(size)) n = gen_slot_int(size);
  if (n < 0) return 0;
  const std::string_view word = kSizeWords[static_cast<size_t>(n < 1 ? 1 : n > 7 ? 7 : n) - 1];
  const int16_t id = size.id;
  size = item_text(id, word);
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
