// The host's XML library module "QUVBXML ", on libxml2: a callback parser
// that hands each event over as a record of its own, and a tree builder whose
// documents it also writes out as UTF-8 XML. The module is loaded by name
// (host_xml_library_load); its entry fills the function table.
//
// Hostile input is refused, never followed: no entity is declared or
// expanded, no DTD is read, nothing outside the given text is opened and no
// connection is made; nesting deeper than kXmlMaxDepth and a text node larger
// than kXmlMaxText end the parse with an error, as do bytes that are not the
// document's encoding and a truncated document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

struct TaskContext;

namespace xmlst {
constexpr Status stop = 1012;           // a callback's answer: end the parse
constexpr Status no_handoff = 1016;     // the reader's hand-off record could not be made
constexpr Status no_copy = st::make(0x8000801Eu);  // a text could not be copied
constexpr Status parse_failed = st::make(0x80008040u);  // the document is not well-formed, or was refused
constexpr Status bad_tree = st::make(0x80008041u);  // a tree call that would corrupt the tree (a node under itself)
}  // namespace xmlst

inline constexpr int32_t kXmlMaxDepth = 256;
inline constexpr int64_t kXmlMaxText = 10'000'000;

// ---- Records handed to the callbacks (valid while the callback runs) ----
// Texts are counted: an int16 length, then the bytes. Character data longer
// than a counted text holds comes as several records.
struct XmlText {
  int16_t length;
  char bytes[1];
  std::string_view view() const { return {bytes, static_cast<size_t>(length)}; }
};
inline constexpr int32_t kXmlTextMax = 32767;

namespace xmlkind {
constexpr int32_t element = 3, comment = 4, character_data = 6, instruction = 7, declaration = 8, name_space = 9,
                  attribute = 10;
}

struct XmlNamespace {
  int32_t kind;
  char reserved[68];
  const XmlText* prefix;  // +72; empty for the default namespace
  char reserved2[8];
  const XmlText* uri;     // +88
};
static_assert(offsetof(XmlNamespace, prefix) == 72 && offsetof(XmlNamespace, uri) == 88);

struct XmlAttribute {
  int32_t kind;
  const XmlAttribute* next;  // +8
  const XmlAttribute* last;  // +16, in the first attribute only
  char reserved[40];
  const XmlNamespace* ns;    // +64
  const XmlText* local;      // +72
  char reserved2[8];
  const XmlText* value;      // +88
};
static_assert(offsetof(XmlAttribute, next) == 8 && offsetof(XmlAttribute, last) == 16 &&
              offsetof(XmlAttribute, ns) == 64 && offsetof(XmlAttribute, local) == 72 &&
              offsetof(XmlAttribute, value) == 88);

struct XmlElement {
  int32_t kind;
  char reserved[60];
  const XmlNamespace* ns;         // +64: the element's own namespace
  const XmlNamespace* declared;   // +72: the first namespace it declares
  const XmlAttribute* first;      // +80
  char reserved2[16];
  const XmlText* local;           // +104
};
static_assert(offsetof(XmlElement, ns) == 64 && offsetof(XmlElement, declared) == 72 &&
              offsetof(XmlElement, first) == 80 && offsetof(XmlElement, local) == 104);

// Character data and comments: the text at +64. A declaration: the version
// at +64, the encoding at +72 (null when not given).
struct XmlTextRecord {
  int32_t kind;
  char reserved[60];
  const XmlText* text;  // +64
  const XmlText* more;  // +72
};
static_assert(offsetof(XmlTextRecord, text) == 64 && offsetof(XmlTextRecord, more) == 72);

struct XmlInstruction {
  int32_t kind;
  char reserved[60];
  const XmlText* target;  // +64
  char reserved2[8];
  const XmlText* data;    // +80
};
static_assert(offsetof(XmlInstruction, target) == 64 && offsetof(XmlInstruction, data) == 80);

// ---- Parse options (344 bytes) ----
using XmlCallback = Status (*)(void* context, const void* record);
struct XmlParseOptions {
  char reserved[104];
  const char* name;          // +104: the root's name for a new document (with +120)
  char reserved2[4];
  int32_t whitespace;        // +116
  int32_t name_length;       // +120
  int8_t reserved_option;    // +124
  int8_t comments;           // +125
  int8_t instructions;       // +126
  char reserved3[9];
  void* context;             // +136
  XmlCallback element_start; // +144
  XmlCallback element_end;   // +152
  XmlCallback characters;    // +160
  XmlCallback comment;       // +168
  XmlCallback instruction;   // +176
  XmlCallback declaration;   // +184
  // Ours: where a failed parse says why ("line N: reason"), when given.
  char* error;               // +192
  int32_t error_size;        // +200
  char reserved4[140];
};
static_assert(sizeof(XmlParseOptions) == 344);
static_assert(offsetof(XmlParseOptions, name) == 104 && offsetof(XmlParseOptions, whitespace) == 116 &&
              offsetof(XmlParseOptions, name_length) == 120 && offsetof(XmlParseOptions, comments) == 125 &&
              offsetof(XmlParseOptions, context) == 136 && offsetof(XmlParseOptions, element_start) == 144 &&
              offsetof(XmlParseOptions, declaration) == 184);

// ---- Documents and nodes ----
struct XmlDocument;
using XmlNode = void;
struct XmlDocumentHandle {
  char reserved[144];
  void (*free)(XmlDocumentHandle* handle);  // +144
  char reserved2[16];
  XmlNode* root;                            // +168
  XmlDocument* document;                    // the library's own
};
static_assert(offsetof(XmlDocumentHandle, free) == 144 && offsetof(XmlDocumentHandle, root) == 168);

// Receives the serialized bytes.
using XmlSink = void (*)(void* context, const char* bytes, size_t length);

// The function table; every function takes the table first.
struct XmlLibrary {
  void* reserved[2];
  // +16: parses a text. With callbacks in the options the events go to them
  // (`result` unused); without, the text becomes a document whose handle is
  // stored in *result. Answers 0, or parse_failed (the reason in the
  // options' error buffer).
  Status (*parse)(const XmlLibrary*, const char* text, int64_t length, void* result, XmlParseOptions* options);
  void* reserved2[3];
  // +48: a new document with one root element (named by the options' name,
  // "PMML" without one).
  Status (*new_document)(const XmlLibrary*, XmlDocumentHandle** out, const XmlParseOptions* options);
  void* reserved3[3];
  Status (*create_node)(const XmlLibrary*, XmlDocumentHandle* document, XmlNode** out);              // +80
  Status (*add_sibling)(const XmlLibrary*, XmlNode* existing, XmlNode* node);                       // +88
  Status (*add_child)(const XmlLibrary*, XmlNode* parent, XmlNode* child);                          // +96
  Status (*add_data)(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);        // +104
  Status (*add_attribute)(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char* name, int64_t name_length,
                          const char* value, int64_t value_length);                                  // +112
  void* reserved4;
  Status (*set_name)(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);        // +128
  Status (*set_text)(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);        // +136
  Status (*set_prefix)(const XmlLibrary*, XmlDocumentHandle*, XmlNode*, const char*, int64_t);      // +144
  // +152, ours: writes a node (with its subtree), or the whole document
  // with its declaration when the node is null, as UTF-8 XML. A node knows
  // its document: the handle is needed only for the whole document.
  Status (*serialize)(const XmlLibrary*, XmlDocumentHandle*, XmlNode* node, XmlSink sink, void* context);
};
static_assert(offsetof(XmlLibrary, parse) == 16 && offsetof(XmlLibrary, new_document) == 48 &&
              offsetof(XmlLibrary, create_node) == 80 && offsetof(XmlLibrary, add_sibling) == 88 &&
              offsetof(XmlLibrary, add_child) == 96 && offsetof(XmlLibrary, add_data) == 104 &&
              offsetof(XmlLibrary, add_attribute) == 112 && offsetof(XmlLibrary, set_name) == 128 &&
              offsetof(XmlLibrary, set_text) == 136 && offsetof(XmlLibrary, set_prefix) == 144 &&
              offsetof(XmlLibrary, serialize) == 152);

// The module's entry: fills the table pointer; answers 0.
using XmlLibraryEntry = Status (*)(const XmlLibrary** table, TaskContext* context, void* module);
Status quvbxml(const XmlLibrary** table, TaskContext* context, void* module);
// Loads a host library module by its 8-character name and answers its entry;
// st::entry_not_found for a name the host does not have.
Status host_xml_library_load(const char* name, XmlLibraryEntry* entry);
// Tests: makes loading fail (or work again).
void host_xml_library_fail(bool fail);
