// A contents entry sent to a printer document as the adapter sends it.
#pragma once
#include <string_view>

#include "host/classes/methods.h"

namespace printer_test {
// A contents entry of `doc` (a folder when asked).
inline Status toc_entry(Object* doc, std::string_view label, std::string_view style, bool folder = false) {
  return ::send(doc, sel::toc, item_text(attr::name, label), item_text(attr::style, style),
                item_i32(attr::toc_folder, folder ? 1 : 0));
}
}  // namespace printer_test
