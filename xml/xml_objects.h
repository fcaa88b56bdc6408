// The XML classes of the data-step module: their instance data and the
// routines they share. YOL.XMLOBJECT (xmlobject.cpp) holds seven texts given
// at creation; YOL.BXMLOBJ (bxmlobj.cpp) wraps one node of the XML library;
// XMLOBJECT.XMLPRSR (xml_reader.cpp, its task in reader_task.cpp) reads a
// document one event per call; DATASTEP.SAXPARSER and XMLPRSR.MAP
// (sax_events.cpp) answer the events' data; XMLOBJECT.XMLOUTPUT
// (xml_output.cpp) sends element events to one destination; XMLOBJECT.PMML
// (pmml.cpp) builds a model tree for the output manager.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/task_events.h"
#include "host/xmllib/xml_library.h"
#include "xml/event_batch.h"
#include "yol/include/yol_object.h"

// The reader's event codes.
namespace xmlev {
constexpr int32_t element_start = 1, element_end = 2, characters = 3, start_document = 4, end_document = 5,
                  instruction = 6, declaration = 7, whitespace = 8, start_prefix = 9, end_prefix = 10, comment = 12;
}
inline constexpr int32_t kXmlEventCount = 13;

// A text the object holds: a copy from its pool (null when empty), or, for a
// long text given by pointer, the caller's own bytes, which the caller keeps
// for the object's life (a document of many megabytes is not copied again).
struct OwnedText {
  int64_t length;
  const char* bytes;
  bool borrowed;
  std::string_view view() const { return {bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0u}; }
};

// The creation texts of YOL.XMLOBJECT, in order: 138, 296, 2020, 2578, 898, 772, 1973.
inline constexpr int kXmlObjectTexts = 7;
struct XmlObjectData {
  YolData base;
  OwnedText texts[kXmlObjectTexts];
};

// The options of the reader and the model builder (2833, 664, 2834, 2835).
struct XmlOptions {
  int32_t whitespace;    // 1 Preserve, 2 Strip, 3 COMPRESS; 0 until set
  OwnedText whitespace_text;
  int32_t reserved;      // 664: accepted, always 0
  int32_t comments;      // 0 Ignore, 1 Process
  OwnedText comments_text;
  int32_t instructions;  // 0 Ignore, 1 Process
  OwnedText instructions_text;
};

// What the caller's task and the reader task share. The reader copies the
// events into the batch and, when it is full or the document ends, posts
// ready and waits; the caller reads the batch's events one by one, and posts
// taken only when it asks for the event after the last, so nothing it reads
// changes under it.
struct XmlHandoff {
  int32_t status;
  HostEvent created, taken, ready, stop, finished;
  void* context[2];           // the object and its class record
  const XmlLibrary* library;
  std::string_view text;      // the document (the object's own copy)
  XmlOptions options;         // as they were when the task started
  EventBatch batch;
  size_t next;                // the caller's next event in the batch
  int32_t first_pending;      // 1 until the first declaration
  bool holding;               // the caller holds the batch: taken is due
  bool tree;                  // parse into a document (the model builder)
  XmlDocumentHandle* document;
  Status parse_status;
  char error[256];
  std::thread thread;
};

// Every level's data begins with its parent's.
struct XmlReaderData {
  XmlObjectData object;
  const XmlLibrary* library;
  Object* manager;
  XmlOptions options;
  int32_t current;        // the event handed over (0-12)
  const void* record;     // its record in the library's format
  int32_t first_pending;
  XmlHandoff* handoff;
};

// The data of each level, and the class records.
XmlObjectData* xml_object_data(Object* self);
XmlReaderData* xml_reader_data(Object* self);
// A copy of a text into the object's pool (an empty text frees the slot).
Status xml_own_text(Object* self, OwnedText* slot, std::string_view text);
void xml_free_text(Object* self, OwnedText* slot);
// Holds the caller's long text in the slot without copying it (see OwnedText).
void xml_borrow_text(Object* self, OwnedText* slot, std::string_view text);
// The text of a text item, or of a long text given by pointer (XmlLongText).
// The object holding such a text reads the caller's bytes until it is deleted.
struct XmlLongText {
  const char* bytes;
  int64_t length;
};
std::string_view xml_item_text(const AttributeItem& item);

// Loads the XML library and answers its table (null on failure).
Status bxmlload(TaskContext* context, const XmlLibrary** table);
// The task's output manager, made through the factory.
Status xml_make_manager(Object** manager);
// Decodes an option item (2833, 2834, 2835, 664) into the options: 0, or
// st::too_few_items for a word it does not know, xmlst::no_copy without memory.
Status xml_set_option(Object* self, ClassRecord* context, int32_t selector, XmlOptions* o, AttributeItem& item);
// Answers an option's text; st::attr_not_set for another id.
Status xml_get_option(const XmlOptions* o, AttributeItem& item);
void xml_free_options(Object* self, XmlOptions* o);
// Fills a parse options record from the options and the root name (138).
void xml_fill_options(XmlParseOptions* record, const XmlOptions& o, std::string_view name, void* context);

// The reader task: starts it over the object's document (events, or a tree
// when `tree`), stops it and waits for its end. xml_handoff_new answers null
// without memory.
XmlHandoff* xml_handoff_new(Object* self, ClassRecord* cls, const XmlLibrary* library, std::string_view text,
                            const XmlOptions& options, bool tree);
Status xml_task_start(XmlHandoff* h);
void xml_task_end(XmlHandoff* h);
// The next event: 0 with the code and record, or 1 after the end (the code 5).
Status xml_handoff_next(XmlHandoff* h, int32_t* code, const void** record);
// Logs the reason a parse failed, once.
void xml_log_failure(XmlHandoff* h);

// Set-ups of the classes.
Status xmlobj(ClassRequest* request);
Status bxmlobj(ClassRequest* request);
Status xmlprse(ClassRequest* request);
Status xmlsax(ClassRequest* request);
Status xmlmap(ClassRequest* request);
Status xmlout(ClassRequest* request);
Status xmlpmml(ClassRequest* request);
// The document of a model builder.
XmlDocumentHandle* xml_model_document(Object* pmml);
// The node a wrapper holds (its 3124), read with get_attrs.
Status xml_node_of(Object* wrapper, XmlNode** node);
// A new wrapper of a node.
Status xml_wrap_node(XmlNode* node, Object** wrapper);
// A double as "%g" (at most 50 characters).
std::string xml_format_double(double value);
