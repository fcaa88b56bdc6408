// The reader task "XMLREADR": the XML library's parse runs in a task of its
// own, and its callbacks hand the events over to the caller's task through
// the hand-off record's event flags: each event is copied into the batch,
// and a full batch (or the end of the document) is handed over at once, the
// task then waiting until the caller asks for the event after the batch
// (taken) or wants no more (stop). The copies stay valid until then.
#include <cstring>
#include <new>

#include "host/core/log.h"
#include "xml/xml_objects.h"


namespace {
constexpr int32_t kReady = 0, kTaken = 0;

XmlHandoff* handoff_of(void* context) { return static_cast<XmlHandoff*>(context); }

// The batch handed over: 0 when the caller took it, xmlst::stop when it wants no more.
Status flush(XmlHandoff* h) {
  if (h->batch.empty()) return 0;
  h->status = 0;
  wtgpost(&h->ready, 0);
  HostEvent* wake[] = {&h->taken, &h->stop};
  int32_t which = 0;
  wtgwait(wake, 2, &which);
  if (which != kTaken) return xmlst::stop;
  wtgclr(&h->taken);
  h->batch.clear();
  return 0;
}

// One event handed over: 0, or xmlst::stop when the caller wants no more.
Status hand_over(XmlHandoff* h, int32_t code, const void* record) {
  if (host_event_posted(&h->stop)) return xmlst::stop;
  h->batch.add(code, record);
  return h->batch.full() ? flush(h) : 0;
}

bool has_namespace(const XmlElement* e) { return e->ns || e->declared; }

// Blanks, line feeds and NULs only (an empty text too).
bool ignorable(const XmlText* t) {
  for (char c : t->view())
    if (c != ' ' && c != '\n' && c != '\0') return false;
  return true;
}

Status on_declaration(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  if (!h) return 0;
  if (h->first_pending) {
    const Status s = hand_over(h, xmlev::start_document, nullptr);
    h->first_pending = 0;
    if (s == xmlst::stop) return s;
  }
  return hand_over(h, xmlev::declaration, record);
}

Status on_element_start(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  if (!h) return 0;
  if (has_namespace(static_cast<const XmlElement*>(record))) hand_over(h, xmlev::start_prefix, record);
  return hand_over(h, xmlev::element_start, record);
}

Status on_element_end(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  if (!h) return 0;
  const Status s = hand_over(h, xmlev::element_end, record);
  if (s != xmlst::stop && has_namespace(static_cast<const XmlElement*>(record)))
    hand_over(h, xmlev::end_prefix, record);
  return s;
}

Status on_characters(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  if (!h) return 0;
  const auto* r = static_cast<const XmlTextRecord*>(record);
  return hand_over(h, ignorable(r->text) ? xmlev::whitespace : xmlev::characters, record);
}

Status on_comment(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  return h ? hand_over(h, xmlev::comment, record) : 0;
}

Status on_instruction(void* context, const void* record) {
  XmlHandoff* h = handoff_of(context);
  return h ? hand_over(h, xmlev::instruction, record) : 0;
}

// The task's entry: the parse, then finished (posted when the entry returns).
void read_task(XmlHandoff* h) {
  XmlParseOptions options;
  xml_fill_options(&options, h->options, {}, h);
  options.error = h->error;
  options.error_size = static_cast<int32_t>(sizeof h->error);
  if (!h->tree) {
    options.element_start = on_element_start;
    options.element_end = on_element_end;
    options.characters = on_characters;
    options.comment = on_comment;
    options.instruction = on_instruction;
    options.declaration = on_declaration;
  }
  void* result = h->tree ? static_cast<void*>(&h->document) : nullptr;
  h->parse_status = h->library->parse(h->library, h->text.data(), static_cast<int64_t>(h->text.size()), result, &options);
  if (!host_event_posted(&h->stop)) flush(h);
  wtgpost(&h->finished, 0);
}
}  // namespace

XmlHandoff* xml_handoff_new(Object* self, ClassRecord* cls, const XmlLibrary* library, std::string_view text,
                            const XmlOptions& options, bool tree) {
  auto* h = new (std::nothrow) XmlHandoff{};
  if (!h) return nullptr;
  for (HostEvent* e : {&h->created, &h->taken, &h->ready, &h->stop, &h->finished}) wtgclr(e);
  wtgpost(&h->created, 0);
  h->context[0] = self;
  h->context[1] = cls;
  h->library = library;
  h->text = text;
  h->options = options;
  h->first_pending = 1;
  h->tree = tree;
  return h;
}

Status xml_task_start(XmlHandoff* h) {
  try {
    h->thread = std::thread(read_task, h);
  } catch (const std::system_error&) {
    return st::out_of_memory;
  }
  return 0;
}

void xml_task_end(XmlHandoff* h) {
  if (!h) return;
  if (h->thread.joinable()) {
    wtgpost(&h->stop, 0);
    HostEvent* wake[] = {&h->finished};
    int32_t which = 0;
    wtgwait(wake, 1, &which);
    h->thread.join();
  }
  if (h->document) h->document->free(h->document);
  delete h;
}

Status xml_handoff_next(XmlHandoff* h, int32_t* code, const void** record) {
  if (*code == xmlev::end_document) return 1;
  if (h->holding && h->next < h->batch.size()) {
    const EventBatch::Entry& e = h->batch[h->next++];
    *code = e.code;
    *record = e.record;
    return 0;
  }
  if (h->holding) {
    h->holding = false;
    wtgpost(&h->taken, 0);
  }
  HostEvent* wake[] = {&h->ready, &h->finished};
  int32_t which = 0;
  wtgwait(wake, 2, &which);
  if (which == kReady) {
    wtgclr(&h->ready);
    h->holding = true;
    h->next = 0;
    const EventBatch::Entry& e = h->batch[h->next++];
    *code = e.code;
    *record = e.record;
    return h->status;
  }
  h->thread.join();
  xml_log_failure(h);
  *code = xmlev::end_document;
  *record = nullptr;
  return 0;
}

void xml_log_failure(XmlHandoff* h) {
  if (!failed(h->parse_status) || !h->error[0]) return;
  xpslog("%zThe XML document could not be read: %s", h->error);
  h->error[0] = 0;
}
