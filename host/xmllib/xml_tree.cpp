// The XML library's tree: documents with a root element, nodes made apart
// and then placed, texts and attributes, and the writing of a document or a
// node as UTF-8 XML. Texts given are plain text: they are escaped when
// written, never read as markup or entity references.
#include <libxml/xmlsave.h>

#include <algorithm>
#include <string>

#include "host/xmllib/xml_internal.h"

namespace {
std::string text_of(const char* text, int64_t length) {
  return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

const xmlChar* x(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

void free_document(XmlDocumentHandle* handle) {
  if (!handle) return;
  XmlDocument* d = handle->document;
  if (d) {
    // Nodes made and never placed belong to no tree: they go here, each with
    // its subtree (so the loose ones are all found before any is freed).
    std::vector<xmlNodePtr> loose;
    for (xmlNodePtr n : d->made)
      if (!n->parent) loose.push_back(n);
    for (xmlNodePtr n : loose) xmlFreeNode(n);
    if (d->doc) xmlFreeDoc(d->doc);
    delete d;
  }
  delete handle;
}

xmlNodePtr node(XmlNode* n) { return static_cast<xmlNodePtr>(n); }

bool is_element(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

// Whether `n` is `ancestor` or lies under it: linking it there would make a cycle.
bool within(const xmlNode* n, const xmlNode* ancestor) {
  for (; n; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

// The local part of a qualified name.
std::string local_of(const xmlNode* n) {
  const std::string name = n && n->name ? reinterpret_cast<const char*>(n->name) : "";
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

struct Buffer {
  XmlSink sink;
  void* context;
};
int write_out(void* context, const char* bytes, int length) {
  auto* b = static_cast<Buffer*>(context);
  if (length > 0) b->sink(b->context, bytes, static_cast<size_t>(length));
  return length;
}
}  // namespace

XmlDocumentHandle* xml_wrap_document(xmlDocPtr doc) {
  auto* handle = new XmlDocumentHandle{};
  handle->document = new XmlDocument{doc, {}};
  handle->free = free_document;
  handle->root = xmlDocGetRootElement(doc);
  return handle;
}

Status xml_new_document(const XmlLibrary*, XmlDocumentHandle** out, const XmlParseOptions* options) {
  if (!out) return st::too_few_items;
  *out = nullptr;
  std::string name = options && options->name ? text_of(options->name, options->name_length) : "";
  if (name.empty()) name = "PMML";
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) return st::out_of_memory;
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, x(name), nullptr);
  if (!root) {
    xmlFreeDoc(doc);
    return st::out_of_memory;
  }
  xmlDocSetRootElement(doc, root);
  *out = xml_wrap_document(doc);
  return 0;
}

Status xml_create_node(const XmlLibrary*, XmlDocumentHandle* document, XmlNode** out) {
  if (!document || !document->document || !out) return st::too_few_items;
  xmlNodePtr n = xmlNewDocNode(document->document->doc, nullptr, BAD_CAST "node", nullptr);
  if (!n) return st::out_of_memory;
  document->document->made.push_back(n);
  *out = n;
  return 0;
}

Status xml_add_sibling(const XmlLibrary*, XmlNode* existing, XmlNode* added) {
  xmlNodePtr e = node(existing);
  xmlNodePtr n = node(added);
  if (!is_element(e) || !is_element(n)) return st::too_few_items;
  // The root has no siblings, and a node never goes beside its own subtree.
  if (!e->parent || e->parent->type == XML_DOCUMENT_NODE || within(e, n)) return xmlst::bad_tree;
  xmlUnlinkNode(n);
  return xmlAddNextSibling(e, n) ? 0 : st::out_of_memory;
}

Status xml_add_child(const XmlLibrary*, XmlNode* parent, XmlNode* child) {
  xmlNodePtr p = node(parent);
  xmlNodePtr c = node(child);
  if (!is_element(p) || !is_element(c)) return st::too_few_items;
  if (within(p, c)) return xmlst::bad_tree;
  xmlUnlinkNode(c);
  return xmlAddChild(p, c) ? 0 : st::out_of_memory;
}

Status xml_add_data(const XmlLibrary*, XmlDocumentHandle*, XmlNode* n, const char* text, int64_t length) {
  if (!is_element(node(n)) || length < 0 || length > INT32_MAX) return st::too_few_items;
  xmlNodeAddContentLen(node(n), reinterpret_cast<const xmlChar*>(text), static_cast<int>(length));
  return 0;
}

Status xml_add_attribute(const XmlLibrary*, XmlDocumentHandle*, XmlNode* n, const char* name, int64_t name_length,
                         const char* value, int64_t value_length) {
  const std::string key = text_of(name, name_length);
  if (!is_element(node(n)) || key.empty() || xmlValidateQName(x(key), 0) != 0) return st::too_few_items;
  return xmlSetProp(node(n), x(key), x(text_of(value, value_length))) ? 0 : st::out_of_memory;
}

// A name keeps the node's prefix; a prefix keeps its local name. The prefix is
// written as part of the name: its namespace is declared where the caller
// chooses (an "xmlns:p" attribute).
Status xml_set_name(const XmlLibrary*, XmlDocumentHandle*, XmlNode* n, const char* text, int64_t length) {
  const std::string local = text_of(text, length);
  if (!is_element(node(n)) || xmlValidateNCName(x(local), 0) != 0) return st::too_few_items;
  const std::string name = reinterpret_cast<const char*>(node(n)->name);
  const size_t colon = name.find(':');
  xmlNodeSetName(node(n), x(colon == std::string::npos ? local : name.substr(0, colon + 1) + local));
  return 0;
}

Status xml_set_prefix(const XmlLibrary*, XmlDocumentHandle*, XmlNode* n, const char* text, int64_t length) {
  const std::string prefix = text_of(text, length);
  if (!is_element(node(n)) || xmlValidateNCName(x(prefix), 0) != 0) return st::too_few_items;
  xmlNodeSetName(node(n), x(prefix + ":" + local_of(node(n))));
  return 0;
}

// The node's text replaces its children.
Status xml_set_text(const XmlLibrary*, XmlDocumentHandle*, XmlNode* n, const char* text, int64_t length) {
  xmlNodePtr e = node(n);
  if (!is_element(e) || length < 0 || length > INT32_MAX) return st::too_few_items;
  while (xmlNodePtr c = e->children) {
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  xmlNodeAddContentLen(e, reinterpret_cast<const xmlChar*>(text), static_cast<int>(length));
  return 0;
}

Status xml_serialize(const XmlLibrary*, XmlDocumentHandle* document, XmlNode* n, XmlSink sink, void* context) {
  if (!sink || (!n && (!document || !document->document))) return st::too_few_items;
  Buffer buffer{sink, context};
  xmlSaveCtxtPtr save = xmlSaveToIO(write_out, nullptr, &buffer, "UTF-8", XML_SAVE_FORMAT);
  if (!save) return st::out_of_memory;
  const long written = n ? xmlSaveTree(save, node(n)) : xmlSaveDoc(save, document->document->doc);
  const int closed = xmlSaveClose(save);
  return written < 0 || closed < 0 ? st::out_of_memory : 0;
}
