// The XML library's shared parts: the refusing push parse both the callback
// parser and the tree builder run, and the documents' own data.
#pragma once
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/xmllib/xml_library.h"

// What one parse keeps beside libxml2's context.
struct XmlParseState {
  xmlParserCtxtPtr parser = nullptr;
  XmlParseOptions* options = nullptr;
  std::string error;      // the first error: "line N: reason"
  int32_t depth = 0;
  int64_t text_run = 0;   // bytes of the character data since the last markup
  bool stopped = false;   // a callback asked to stop: not a failure
  void* owner = nullptr;  // the handler's own state
};

// Records the first error and stops the parse.
void xml_refuse(XmlParseState* state, const std::string& reason);
// The state of a parser context's parse.
XmlParseState* xml_state(void* parser);
// Fills the refusing hooks into a handler (DTDs naming an outside file,
// entity declarations, errors).
void xml_refusing_hooks(xmlSAXHandler* handler);
// Runs a push parse of the text in chunks with the handler (its user data the
// parser context, whose _private is the state). Answers 0, or
// xmlst::parse_failed with the reason in state->error. A document built by a
// tree handler is stored in *document (null on failure).
Status xml_push_parse(const xmlSAXHandler& handler, XmlParseState* state, const char* text, int64_t length,
                      xmlDocPtr* document);
// The callback handler of the event parse, and the tree builder's.
void xml_event_handler(xmlSAXHandler* handler);
void xml_tree_handler(xmlSAXHandler* handler);
// The event parse: the options' callbacks receive the records.
Status xml_event_parse(const char* text, int64_t length, XmlParseOptions* options, std::string* error);
// The limits every handler keeps: an element entered (false, and the parse
// refused, past kXmlMaxDepth), left, and character data counted (false, and
// refused, when one text node passes kXmlMaxText).
bool xml_enter(XmlParseState* state);
void xml_leave(XmlParseState* state);
bool xml_text(XmlParseState* state, int64_t length);

// The library's document: the handle the callers see, and the nodes made
// and not yet placed in the tree (freed with the document).
struct XmlDocument {
  xmlDocPtr doc = nullptr;
  std::vector<xmlNodePtr> made;
};
XmlDocumentHandle* xml_wrap_document(xmlDocPtr doc);
// Tree functions of the table.
Status xml_new_document(const XmlLibrary*, XmlDocumentHandle** out, const XmlParseOptions* options);
Status xml_create_node(const XmlLibrary*, XmlDocumentHandle* document, XmlNode** out);
Status xml_add_sibling(const XmlLibrary*, XmlNode* existing, XmlNode* node);
Status xml_add_child(const XmlLibrary*, XmlNode* parent, XmlNode* child);
Status xml_add_data(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);
Status xml_add_attribute(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t, const char*, int64_t);
Status xml_set_name(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);
Status xml_set_text(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);
Status xml_set_prefix(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);
Status xml_serialize(const XmlLibrary*, XmlDocumentHandle*, XmlNode* node, XmlSink sink, void* context);
