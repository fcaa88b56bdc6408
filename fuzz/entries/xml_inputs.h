// The XML library's parse over outside input, as the reader and the model
// builder run it: once with the event callbacks (every record's texts read),
// once into a document that is then written out. Answers the first status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/xmllib/xml_library.h"

namespace xml_inputs {
inline Status read_record(void* context, const void* record) {
  // Touch what a caller reads: the kind and the first counted text.
  const auto* r = static_cast<const XmlTextRecord*>(record);
  auto* sum = static_cast<size_t*>(context);
  if (r->kind == xmlkind::element) {
    const auto* e = static_cast<const XmlElement*>(record);
    *sum += static_cast<size_t>(e->local->length);
    for (const XmlAttribute* a = e->first; a; a = a->next) *sum += static_cast<size_t>(a->value->length);
  } else if (r->text) {
    *sum += static_cast<size_t>(r->text->length);
  }
  return 0;
}
inline void drop(void*, const char*, size_t) {}
}  // namespace xml_inputs

inline Status read_xml_input(const uint8_t* data, size_t size) {
  const XmlLibrary* library = nullptr;
  Status s = quvbxml(&library, nullptr, nullptr);
  if (failed(s)) return s;
  const auto* text = reinterpret_cast<const char*>(data);
  size_t sum = 0;
  char error[256] = {0};
  XmlParseOptions options{};
  options.context = &sum;
  options.error = error;
  options.error_size = sizeof error;
  options.element_start = options.element_end = options.characters = options.comment = options.instruction =
      options.declaration = xml_inputs::read_record;
  s = library->parse(library, text, static_cast<int64_t>(size), nullptr, &options);
  XmlParseOptions tree{};
  XmlDocumentHandle* document = nullptr;
  const Status t = library->parse(library, text, static_cast<int64_t>(size), &document, &tree);
  if (document) {
    library->serialize(library, document, nullptr, xml_inputs::drop, nullptr);
    document->free(document);
  }
  return failed(s) ? s : t;
}
