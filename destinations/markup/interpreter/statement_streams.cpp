// OPEN, CLOSE, PUTSTREAM and DELSTREAM: named streams as the document's
// current output, and their text copied into the output.
#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "yol/include/event_template.h"

// The name a stream operand gives: its own text for a stream or a literal,
// else the value it names (a number as its digits).
std::string TagsetInterpreter::stream_name(const EventArgument* a) {
  if (!a) return {};
  if (a->kind == evarg::stream || a->kind == evarg::stream_name || a->kind == evarg::quoted)
    return lower_case(refs_.text_of(a));
  const TagsetValue v = refs_.simple_resolve(a);
  if (v.type == tval::number || v.type == tval::integer) return std::to_string(static_cast<int64_t>(v.number));
  return lower_case(v.text);
}

Status TagsetInterpreter::switch_to(Object* stream) {
  if (Status s = write_pieces(); failed(s)) return s;
  if (Status s = doc_.switch_stream(stream); failed(s)) return s;
  state_.streams.current = stream;
  return 0;
}

Status TagsetInterpreter::open(EventCommand* c) {
  const std::string name = stream_name(c->first);
  if (name.empty()) return 0;
  Object* stream = nullptr;
  if (Status s = state_.streams.make(name, &stream); failed(s)) return s;
  return switch_to(stream);
}

Status TagsetInterpreter::close() { return switch_to(nullptr); }

Status TagsetInterpreter::putstream(EventCommand* c) {
  Object* stream = state_.streams.find(stream_name(c->first));
  if (!stream) return 0;
  Status s = write_pieces();
  if (!failed(s)) s = doc_.flush_buf();
  if (!failed(s) && stream == state_.streams.current) s = switch_to(nullptr);
  if (failed(s)) return s;
  if (state_.streams.current && !budget_.bytes(static_cast<int64_t>(TagsetStreams::size(stream))))
    return budget_spent(c);
  return send(stream, sel::copy_into, item_obj(0, doc_.current_output()));
}

Status TagsetInterpreter::delstream(EventCommand* c) {
  if (Status s = switch_to(nullptr); failed(s)) return s;
  state_.streams.remove(stream_name(c->first));
  return 0;
}
