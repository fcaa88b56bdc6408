// The style attribute value service and the attribute aliases.
#include "yol/styles/style_service.h"

#include "yol/styles/style_internal.h"

namespace {
struct Alias {
  int32_t alias;
  int32_t id;
};
// 671 becomes 675 and 672 becomes 690; the result is not looked up again.
constexpr Alias kAliases[] = {{671, 675}, {672, 690}};
}  // namespace

int32_t yolpart(Object* manager, StyleAttribute* attribute, char* text, int32_t length) {
  // A null attribute gives the same answer as a text that was not understood.
  if (!attribute) return 1;
  return style_parse_service(manager, attribute, text, length);
}

int32_t styalias(int32_t id) {
  for (const Alias& a : kAliases)
    if (a.alias == id) return a.id;
  return id;
}
