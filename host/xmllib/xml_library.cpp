// The XML library module "QUVBXML ": its function table, its entry, and its
// loading by name.
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "host/xmllib/xml_internal.h"

namespace {
std::atomic<bool> g_fail_load{false};

void say_error(XmlParseOptions* options, const std::string& error) {
  if (!options || !options->error || options->error_size <= 0) return;
  const size_t n = std::min(error.size(), static_cast<size_t>(options->error_size - 1));
  std::memcpy(options->error, error.data(), n);
  options->error[n] = 0;
}

bool has_callbacks(const XmlParseOptions* o) {
  return o->element_start || o->element_end || o->characters || o->comment || o->instruction || o->declaration;
}

// Without callbacks the text becomes a document, whose handle goes to *result.
Status parse_tree(const char* text, int64_t length, XmlDocumentHandle** result, XmlParseOptions* options) {
  XmlParseState state;
  state.options = options;
  xmlSAXHandler handler;
  xml_tree_handler(&handler);
  xmlDocPtr doc = nullptr;
  const Status s = xml_push_parse(handler, &state, text, length, &doc);
  say_error(options, state.error);
  if (failed(s)) return s;
  if (!doc) return xmlst::parse_failed;
  *result = xml_wrap_document(doc);
  return 0;
}

Status parse(const XmlLibrary*, const char* text, int64_t length, void* result, XmlParseOptions* options) {
  if (!options) return st::too_few_items;
  if (!has_callbacks(options)) {
    if (!result) return st::too_few_items;
    auto** out = static_cast<XmlDocumentHandle**>(result);
    *out = nullptr;
    return parse_tree(text, length, out, options);
  }
  std::string error;
  const Status s = xml_event_parse(text, length, options, &error);
  say_error(options, error);
  return s;
}

constexpr XmlLibrary kTable = {
    {},
    parse,
    {},
    xml_new_document,
    {},
    xml_create_node,
    xml_add_sibling,
    xml_add_child,
    xml_add_data,
    xml_add_attribute,
    nullptr,
    xml_set_name,
    xml_set_text,
    xml_set_prefix,
    xml_serialize,
};

std::string_view trimmed(const char* name) {
  std::string_view n(name ? name : "", name ? strnlen(name, 8) : 0);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  return n;
}
}  // namespace

Status quvbxml(const XmlLibrary** table, TaskContext*, void*) {
  if (!table) return st::too_few_items;
  xmlInitParser();
  *table = &kTable;
  return 0;
}

Status host_xml_library_load(const char* name, XmlLibraryEntry* entry) {
  if (!entry) return st::too_few_items;
  *entry = nullptr;
  if (g_fail_load.load() || trimmed(name) != "QUVBXML") return st::entry_not_found;
  *entry = quvbxml;
  return 0;
}

void host_xml_library_fail(bool fail) { g_fail_load.store(fail); }
