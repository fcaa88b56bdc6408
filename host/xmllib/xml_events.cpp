// The XML library's callback parse: each libxml2 event becomes one record of
// the library's own, whose texts are copies in an arena of the parse. A
// record lives until its callback returns; the arena is reused by the next.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host/xmllib/xml_internal.h"

namespace {
// Blocks reused from event to event; a record's memory is zeroed. No record
// is larger than a block (a counted text holds at most kXmlTextMax bytes).
class Arena {
 public:
  void* take(size_t size) {
    size = (size + 15) & ~size_t{15};
    if (blocks_.empty() || used_ + size > kBlock) next();
    void* p = blocks_[current_].get() + used_;
    used_ += size;
    std::memset(p, 0, size);
    return p;
  }
  void reset() {
    current_ = 0;
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;
  static_assert(sizeof(XmlText) + kXmlTextMax + 16 <= kBlock);
  void next() {
    if (!blocks_.empty() && used_ > 0) ++current_;
    if (current_ >= blocks_.size()) blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t current_ = 0;
  size_t used_ = 0;
};

struct EventState {
  XmlParseState parse;
  Arena arena;
  bool declared = false;  // the text begins with an XML declaration
};

EventState* events_of(void* data) { return static_cast<EventState*>(xml_state(data)->owner); }

const XmlText* counted(Arena& arena, std::string_view text) {
  const size_t n = std::min<size_t>(text.size(), kXmlTextMax);
  auto* t = static_cast<XmlText*>(arena.take(sizeof(XmlText) + n));
  t->length = static_cast<int16_t>(n);
  if (n) std::memcpy(t->bytes, text.data(), n);
  return t;
}

std::string_view view(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string_view{}; }

template <class R>
R* record(Arena& arena, int32_t kind) {
  auto* r = static_cast<R*>(arena.take(sizeof(R)));
  r->kind = kind;
  return r;
}

// Hands a record to a callback; a stop ends the parse quietly.
void deliver(EventState* state, XmlCallback callback, const void* record) {
  XmlParseOptions* o = state->parse.options;
  if (callback && !state->parse.stopped && callback(o->context, record) == xmlst::stop) {
    state->parse.stopped = true;
    xmlStopParser(state->parse.parser);
  }
  state->arena.reset();
}

// A text longer than a counted text holds: refused in names and values.
bool fits(EventState* state, std::string_view text) {
  if (text.size() <= static_cast<size_t>(kXmlTextMax)) return true;
  xml_refuse(&state->parse, "a name or value is longer than " + std::to_string(kXmlTextMax) + " bytes");
  return false;
}

const XmlNamespace* name_space(EventState* state, const xmlChar* prefix, const xmlChar* uri) {
  auto* ns = record<XmlNamespace>(state->arena, xmlkind::name_space);
  ns->prefix = counted(state->arena, view(prefix));
  ns->uri = counted(state->arena, view(uri));
  return ns;
}

XmlElement* element(EventState* state, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
  auto* e = record<XmlElement>(state->arena, xmlkind::element);
  e->local = counted(state->arena, view(local));
  if (uri) e->ns = name_space(state, prefix, uri);
  return e;
}

// libxml2 gives each attribute as five pointers: local, prefix, URI, value, value end.
const XmlAttribute* attributes(EventState* state, int count, const xmlChar** a) {
  XmlAttribute* first = nullptr;
  XmlAttribute* last = nullptr;
  for (int i = 0; i < count; ++i, a += 5) {
    const std::string_view value(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
    if (!fits(state, value)) return nullptr;
    auto* at = record<XmlAttribute>(state->arena, xmlkind::attribute);
    at->local = counted(state->arena, view(a[0]));
    at->value = counted(state->arena, value);
    if (a[2]) at->ns = name_space(state, a[1], a[2]);
    if (last) last->next = at;
    else first = at;
    last = at;
  }
  if (first) first->last = last;
  return first;
}

void on_start(void* data, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
              const xmlChar** namespaces, int nb_attributes, int, const xmlChar** attrs) {
  EventState* state = events_of(data);
  if (!xml_enter(&state->parse)) return;
  XmlElement* e = element(state, local, prefix, uri);
  if (nb_namespaces > 0) e->declared = name_space(state, namespaces[0], namespaces[1]);
  e->first = attributes(state, nb_attributes, attrs);
  if (!state->parse.error.empty()) return;
  deliver(state, state->parse.options->element_start, e);
}

void on_end(void* data, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
  EventState* state = events_of(data);
  xml_leave(&state->parse);
  deliver(state, state->parse.options->element_end, element(state, local, prefix, uri));
}

void on_text(void* data, const xmlChar* text, int length) {
  EventState* state = events_of(data);
  if (!xml_text(&state->parse, length)) return;
  const char* p = reinterpret_cast<const char*>(text);
  // Long character data comes as several records, each a whole counted text.
  for (int at = 0; at < length && !state->parse.stopped;) {
    const int n = std::min(length - at, kXmlTextMax);
    auto* r = record<XmlTextRecord>(state->arena, xmlkind::character_data);
    r->text = counted(state->arena, std::string_view(p + at, static_cast<size_t>(n)));
    deliver(state, state->parse.options->characters, r);
    at += n;
  }
}

void on_comment(void* data, const xmlChar* text) {
  EventState* state = events_of(data);
  state->parse.text_run = 0;
  if (!fits(state, view(text))) return;
  auto* r = record<XmlTextRecord>(state->arena, xmlkind::comment);
  r->text = counted(state->arena, view(text));
  deliver(state, state->parse.options->comment, r);
}

void on_instruction(void* data, const xmlChar* target, const xmlChar* text) {
  EventState* state = events_of(data);
  state->parse.text_run = 0;
  if (!fits(state, view(text))) return;
  auto* r = record<XmlInstruction>(state->arena, xmlkind::instruction);
  r->target = counted(state->arena, view(target));
  r->data = counted(state->arena, view(text));
  deliver(state, state->parse.options->instruction, r);
}

void on_document(void* data) {
  EventState* state = events_of(data);
  if (!state->declared) return;
  xmlParserCtxtPtr parser = state->parse.parser;
  auto* r = record<XmlTextRecord>(state->arena, xmlkind::declaration);
  r->text = counted(state->arena, view(parser ? parser->version : nullptr));
  if (parser && parser->encoding) r->more = counted(state->arena, view(parser->encoding));
  deliver(state, state->parse.options->declaration, r);
}

// Whether the text begins with an XML declaration (after a byte-order mark).
bool has_declaration(const char* text, int64_t length) {
  std::string_view t(text ? text : "", text ? static_cast<size_t>(length) : 0);
  if (t.starts_with("\xEF\xBB\xBF")) t.remove_prefix(3);
  return t.starts_with("<?xml") && t.size() > 5 && (t[5] == ' ' || t[5] == '\t' || t[5] == '\r' || t[5] == '\n');
}
}  // namespace

void xml_event_handler(xmlSAXHandler* handler) {
  std::memset(handler, 0, sizeof *handler);
  handler->startDocument = on_document;
  handler->startElementNs = on_start;
  handler->endElementNs = on_end;
  handler->characters = on_text;
  handler->ignorableWhitespace = on_text;
  handler->comment = on_comment;
  handler->processingInstruction = on_instruction;
  xml_refusing_hooks(handler);
}

// The event parse: the state the handler's callbacks share.
Status xml_event_parse(const char* text, int64_t length, XmlParseOptions* options, std::string* error) {
  EventState state;
  state.parse.options = options;
  state.parse.owner = &state;
  state.declared = has_declaration(text, length);
  xmlSAXHandler handler;
  xml_event_handler(&handler);
  const Status s = xml_push_parse(handler, &state.parse, text, length, nullptr);
  *error = state.parse.error;
  return s;
}
