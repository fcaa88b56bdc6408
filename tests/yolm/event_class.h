// A TEMPLATE.EVENT class for the compile side's tests, built as the markup
// module builds it: parent TEMPLATE.TEMPLATE, the event level's data, and the
// template compiler named second, whose set-up binds the compile methods.
#pragma once
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "yol/include/event_records.h"

namespace testing_support {

inline Status event_class_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  static const char* const kModules[] = {"QUVXML  ", "QUVYOLM "};
  static constexpr Method kMethods[] = {
      {sel::parse, nullptr, Bind::declared, 1},   {sel::semantics, nullptr, Bind::declared, 1},
      {sel::persist_yourself, nullptr, Bind::declared, 1}, {sel::source, nullptr, Bind::declared, 1},
      {sel::print_cmd, nullptr, Bind::declared, 1},
  };
  return setup_class(*request, {"TEMPLATE", "EVENT", "TEMPLATE.TEMPLATE", kModules, {}, sizeof(EventTemplateData), 1},
                     kMethods);
}

// Routes TEMPLATE.EVENT to the class above.
inline void register_event_class() {
  host_register_module("quvxml", event_class_lookup);
  host_catalog_route("TEMPLATE", "EVENT", "quvxml");
}

}  // namespace testing_support
