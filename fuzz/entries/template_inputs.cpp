/*
 * Turns one byte string into a single parse by a fresh TEMPLATE object. The Tokenizer reads the
 * caller's bytes after the first, and a ParseControl handed to the same parse call brings back the
 * end state.
 */
#include "fuzz/entries/template_inputs.h"

#include <span>
#include <string_view>

#include "host/core/keywords.h"
#include "host/classes/methods.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"

namespace {
int32_t class_word_count() {
  int32_t n = 0;
  while (template_class_at(n + 1, nullptr)) ++n;
  return n;
}
}  // namespace

Status compile_template_source_input(Object* string_manager, const uint8_t* data, size_t size, int32_t* state) {
  *state = 0;
  // Counted once, on the first call, so the compiler module has to be registered before then.
  static const int32_t classes = class_word_count();
  if (size < 1 || classes == 0) return 0;
  std::string_view cls;
  // Class numbers start at 1: with 6 classes, byte 13 gives 1 + 13 % 6 = 2.
  if (!template_class_at(1 + data[0] % classes, &cls)) return st::bad_item;
  AttributeItem with_manager = item_obj(attr::string_manager, string_manager);
  Object* t = nullptr;
  Status s = host_new_inst("TEMPLATE", cls, &t, nullptr, 1, &with_manager);
  if (failed(s)) return s;
  Tokenizer tokens(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  s = send(t, sel::parse, std::span(items));
  *state = control.state;
  host_delete(t);
  return s;
}
