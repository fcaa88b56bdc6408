// The XML library's parse: a libxml2 push parse fed in chunks (the text is
// never copied whole), with every door to the outside shut. Options: no
// entity substitution, no DTD loading or defaulted attributes, no network;
// and hooks that refuse a DTD naming an outside file and every entity
// declaration, so that no entity can be expanded at all.
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "host/xmllib/xml_internal.h"

namespace {
constexpr int64_t kChunk = 64 * 1024;
// Only the network is shut by an option; the rest stays off by leaving its
// option out (XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR, XML_PARSE_HUGE).
constexpr int kParseOptions = XML_PARSE_NONET;

int line_of(const XmlParseState* state) { return state->parser ? xmlSAX2GetLineNumber(state->parser) : 0; }

void on_error(void* data, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR) return;
  XmlParseState* state = xml_state(data);
  if (!state || !state->error.empty()) return;
  std::string message = error->message ? error->message : "not well-formed";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  state->error = "line " + std::to_string(error->line) + ": " + message;
}

void on_subset(void* data, const xmlChar* name, const xmlChar* external_id, const xmlChar* system_id) {
  XmlParseState* state = xml_state(data);
  if (external_id || system_id) {
    xml_refuse(state, "an external DTD is refused");
    return;
  }
  // A DTD of the document's own is kept by the tree builder (it has no entities).
  if (state && state->parser && state->parser->myDoc) xmlSAX2InternalSubset(data, name, external_id, system_id);
}

void on_entity(void* data, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  xml_refuse(xml_state(data), std::string("the entity declaration \"") + reinterpret_cast<const char*>(name) +
                                  "\" is refused");
}

xmlEntityPtr no_entity(void*, const xmlChar*) { return nullptr; }

// The tree builder's element and text hooks, under the same limits.
void tree_start(void* data, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
  if (!xml_enter(xml_state(data))) return;
  xmlSAX2StartElementNs(data, local, prefix, uri, nb_namespaces, namespaces, nb_attributes, nb_defaulted, attributes);
}

void tree_end(void* data, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
  xml_leave(xml_state(data));
  xmlSAX2EndElementNs(data, local, prefix, uri);
}

void tree_text(void* data, const xmlChar* text, int length) {
  if (xml_text(xml_state(data), length)) xmlSAX2Characters(data, text, length);
}
}  // namespace

bool xml_enter(XmlParseState* state) {
  if (!state) return false;
  state->text_run = 0;
  if (++state->depth <= kXmlMaxDepth) return true;
  xml_refuse(state, "elements nest deeper than " + std::to_string(kXmlMaxDepth) + " levels");
  return false;
}

void xml_leave(XmlParseState* state) {
  if (!state) return;
  state->text_run = 0;
  --state->depth;
}

bool xml_text(XmlParseState* state, int64_t length) {
  if (!state) return false;
  state->text_run += length;
  if (state->text_run <= kXmlMaxText) return true;
  xml_refuse(state, "a text node is larger than " + std::to_string(kXmlMaxText) + " bytes");
  return false;
}

void xml_tree_handler(xmlSAXHandler* handler) {
  std::memset(handler, 0, sizeof *handler);
  xmlSAXVersion(handler, 2);
  handler->startElementNs = tree_start;
  handler->endElementNs = tree_end;
  handler->characters = tree_text;
  handler->ignorableWhitespace = tree_text;
  handler->cdataBlock = nullptr;
  xml_refusing_hooks(handler);
}

XmlParseState* xml_state(void* parser) {
  return parser ? static_cast<XmlParseState*>(static_cast<xmlParserCtxtPtr>(parser)->_private) : nullptr;
}

void xml_refuse(XmlParseState* state, const std::string& reason) {
  if (!state) return;
  if (state->error.empty()) state->error = "line " + std::to_string(line_of(state)) + ": " + reason;
  if (state->parser) xmlStopParser(state->parser);
}

void xml_refusing_hooks(xmlSAXHandler* handler) {
  handler->initialized = XML_SAX2_MAGIC;
  handler->internalSubset = on_subset;
  handler->externalSubset = nullptr;
  handler->entityDecl = on_entity;
  handler->unparsedEntityDecl = nullptr;
  handler->getEntity = no_entity;
  handler->getParameterEntity = no_entity;
  handler->resolveEntity = nullptr;
  handler->reference = nullptr;
  handler->serror = on_error;
  handler->error = nullptr;
  handler->warning = nullptr;
  handler->fatalError = nullptr;
}

Status xml_push_parse(const xmlSAXHandler& handler, XmlParseState* state, const char* text, int64_t length,
                      xmlDocPtr* document) {
  if (document) *document = nullptr;
  if (!text || length < 0) length = 0;
  xmlSAXHandler copy = handler;
  // The first bytes go in with the context, so that the encoding is seen.
  const int first = static_cast<int>(std::min<int64_t>(length, 4));
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&copy, nullptr, text, first, nullptr);
  if (!parser) {
    state->error = "line 0: no memory for the parser";
    return xmlst::parse_failed;
  }
  parser->_private = state;
  state->parser = parser;
  xmlCtxtUseOptions(parser, kParseOptions);
  for (int64_t at = first; !state->stopped && state->error.empty();) {
    const int n = static_cast<int>(std::min(kChunk, length - at));
    const bool last = at + n >= length;
    xmlParseChunk(parser, text + at, n, last ? 1 : 0);
    at += n;
    if (last) break;
  }
  if (state->error.empty() && !state->stopped && !parser->wellFormed)
    state->error = "line " + std::to_string(line_of(state)) + ": the document is not well-formed";
  const bool ok = state->error.empty();
  if (document && ok && !state->stopped) *document = parser->myDoc;
  else if (parser->myDoc) xmlFreeDoc(parser->myDoc);
  parser->myDoc = nullptr;
  state->parser = nullptr;
  xmlFreeParserCtxt(parser);
  return ok ? 0 : xmlst::parse_failed;
}
