// What PUT, PUTQ, PUTL and PUTVARS write: each operand becomes an output
// piece. A literal just before a value is held back and written only when the
// value is not empty; a line end after a text is folded into its piece;
// indentation goes before the first text of a line; a stream operand copies
// the stream's text. SET and PUTLOG build one text from the same operands.
#include <cstdio>
#include <span>

#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/interpreter/argument_kinds.h"
#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/core/conditions.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/event_template.h"

namespace {
std::string format_number(double number, bool integer) {
  char buffer[40];
  if (integer) std::snprintf(buffer, sizeof buffer, "%d", static_cast<int32_t>(number));
  else std::snprintf(buffer, sizeof buffer, "%g", number);
  return buffer;
}
}  // namespace

// Past a function call's operands: the argument after its matching end.
const EventArgument* past_call(const EventArgument* a) {
  int32_t depth = 0;
  for (a = a->next; a; a = a->next) {
    if (a->kind == evarg::call) ++depth;
    else if (a->kind == evarg::call_end && depth-- == 0) return a->next;
  }
  return nullptr;
}
// Past an element's subscript.
const EventArgument* past_subscript(const EventArgument* a) {
  int32_t depth = 0;
  for (a = a->next; a; a = a->next) {
    if (a->kind == evarg::indexed) ++depth;
    else if (a->kind == evarg::close_bracket && depth-- == 0) return a->next;
  }
  return nullptr;
}

void TagsetInterpreter::add_text(std::string_view text, int32_t flags) {
  pieces_.push_back({text.data(), static_cast<int64_t>(text.size()), flags});
}

void TagsetInterpreter::add_line_end() {
  pieces_.push_back({"", 0, wflag::line_end | wflag::convert});
  state_.started = 1;
}

Status TagsetInterpreter::write_pieces() {
  if (pieces_.empty()) {
    numbers_fill_ = 0;
    return 0;
  }
  // What goes to the file counts as what goes to a stream: a loop of PUTs
  // ends at the byte budget, not only at the statements' one.
  int64_t bytes = 0;
  for (const PendingText& p : pieces_) bytes += p.length + 2;
  if (!budget_.bytes(bytes)) {
    pieces_.clear();
    numbers_fill_ = 0;
    return budget_spent(current_);
  }
  const Status s = doc_.put_pieces(pieces_.data(), size32(pieces_.size()));
  pieces_.clear();
  numbers_fill_ = 0;
  if (!failed(s)) return 0;
  // A failed write is logged once (unless its stream logged it) and raises
  // the write condition; the call answers it as told.
  if (!put_failed_) {
    put_failed_ = true;
    if (!status_is(s, st::reported)) xprrlog(0, s);
    xyesxc(stepcond::failure);
  }
  return st::reported;
}

Status TagsetInterpreter::make_room() {
  return size32(pieces_.size()) > kPiecesWaitMax ? write_pieces() : 0;
}

Status TagsetInterpreter::number_text(double number, bool integer, std::string_view* text) {
  const std::string t = format_number(number, integer);
  const auto n = size32(t.size());
  if (numbers_fill_ > 0 && numbers_fill_ + n > kNumberBufferFill)
    if (Status s = write_pieces(); failed(s)) return s;
  char* at = numbers_.data() + numbers_fill_;
  std::memcpy(at, t.data(), t.size());
  numbers_fill_ += n;
  *text = {at, t.size()};
  return 0;
}

Status TagsetInterpreter::value_text(const TagsetValue& v, std::string_view* text) {
  *text = {};
  if (v.type == tval::number || v.type == tval::integer) return number_text(v.number, v.type == tval::integer, text);
  if (v.type == tval::text || v.type == tval::character) *text = v.text;
  return 0;
}

Status TagsetInterpreter::output(const EventArgument* a, bool quoted, bool skip_first) {
  if (Status s = make_room(); failed(s)) return s;
  if (skip_first && a) a = a->kind == evarg::indexed ? past_subscript(a) : a->next;
  const int32_t quote = quoted ? wflag::quoted : 0;
  std::string_view held;
  while (a) {
    if (Status s = make_room(); failed(s)) return s;
    if (a->kind == evarg::line_end) {
      add_line_end();
      a = a->next;
    } else if (argument_is_literal(a->kind)) {
      const std::string_view text = refs_.text_of(a);
      if (argument_is_value(a->next ? a->next->kind : -1)) {
        held = text;
        a = a->next;
        continue;
      }
      const bool line_end = argument_is_line_end(a->next);
      if (!text.empty()) {
        if (state_.started && state_.indent > 0) pieces_.push_back({nullptr, state_.indent, wflag::blanks});
        add_text(text, quote | (line_end ? wflag::line_end : 0));
        state_.started = line_end ? 1 : 0;
      } else if (line_end) {
        add_line_end();
      }
      a = line_end ? a->next->next : a->next;
    } else if (argument_is_value(a->kind) || a->kind == evarg::name || a->kind == evarg::nmvar) {
      if (Status s = output_value(a, &held, quoted); failed(s)) return s;
    } else {
      a = a->next;
    }
    held = {};
  }
  return 0;
}

Status TagsetInterpreter::output_value(const EventArgument*& a, std::string_view* held, bool quoted) {
  const int32_t quote = quoted ? wflag::quoted : 0;
  const EventArgument* after = a->next;
  if (a->kind == evarg::indexed) after = past_subscript(a);
  if (a->kind == evarg::call) after = past_call(a);
  const bool line_end = argument_is_line_end(after);
  const EventArgument* resume = line_end ? after->next : after;
  Object* stream = nullptr;
  if (a->kind == evarg::stream) stream = state_.streams.find(refs_.text_of(a));
  else if (a->kind == evarg::event_variable && a->value == tv::_value_) stream = loop_stream_;
  if (stream || a->kind == evarg::stream) {
    a = resume;
    if (!stream || static_cast<int64_t>(TagsetStreams::size(stream)) == 0) return 0;
    return output_stream(stream, *held, quoted, line_end);
  }
  // A function's result, like a macro variable's value, is written at once.
  std::string result;
  const bool called = a->kind == evarg::call;
  if (called) {
    const EventArgument* end = nullptr;
    if (Status s = call_value(a, &end, &result); failed(s)) return s;
  }
  const TagsetValue v = called ? TagsetValue::of_text(result) : refs_.simple_resolve(a);
  const bool macro = called || a->kind == evarg::name || a->kind == evarg::nmvar;
  a = resume;
  std::string_view text;
  if (Status s = value_text(v, &text); failed(s)) return s;
  if (text.empty()) return 0;
  if (state_.started && state_.indent > 0) pieces_.push_back({nullptr, state_.indent, wflag::blanks});
  if (!held->empty()) add_text(*held, quote);
  add_text(text, quote | (line_end ? wflag::line_end : 0));
  state_.started = line_end ? 1 : 0;
  // A macro variable's value is written while it is still there.
  return macro ? write_pieces() : 0;
}

Status TagsetInterpreter::output_stream(Object* stream, std::string_view held, bool quoted, bool line_end) {
  if (!held.empty()) add_text(held, quoted ? wflag::quoted : 0);
  Status s = write_pieces();
  if (!failed(s)) s = doc_.flush_buf();
  const bool itself = stream == state_.streams.current;
  // SET $$s marked the save point already, with its keep item.
  if (!failed(s) && itself && stream != saved_stream_) s = send(stream, sel::save_point);
  if (!failed(s) && quoted) {
    add_text("\"", 0);
    s = write_pieces();
    if (!failed(s)) s = doc_.flush_buf();
  }
  if (failed(s)) return s;
  if (state_.streams.current && !budget_.bytes(static_cast<int64_t>(TagsetStreams::size(stream))))
    return budget_spent(current_);
  s = itself ? copy_own_text(stream) : send(stream, sel::copy_into, item_obj(0, doc_.current_output()));
  if (failed(s)) return s;
  if (quoted) add_text("\"", 0);
  if (line_end) add_line_end();
  else state_.started = 0;
  return 0;
}

// A stream put into itself: what it held at its save point is read whole
// first, then written, so that reading and writing the same stream never
// alternate (each switch would close the item being written, and a copy of a
// large stream would become thousands of small items).
Status TagsetInterpreter::copy_own_text(Object* stream) {
  std::string saved;
  constexpr int64_t kPiece = int64_t{1} << 16;
  for (;;) {
    const size_t at = saved.size();
    saved.resize(at + static_cast<size_t>(kPiece));
    AttributeItem r[] = {item_ptr(attr::bytes, saved.data() + at), item_i64(attr::stream_length, kPiece),
                         item_i64(attr::delivered, 0), item_i32(attr::saved_only, 1)};
    const Status s = send(stream, sel::read, std::span(r));
    if (failed(s)) return s;
    saved.resize(at + static_cast<size_t>(r[2].v.i64));
    if (s == is_st::end || r[2].v.i64 == 0) break;
  }
  if (saved.empty()) return 0;
  AttributeItem w[] = {item_ptr(attr::bytes, saved.data()), item_i64(attr::stream_length, int64_t(saved.size()))};
  return send(doc_.current_output(), sel::write, std::span(w));
}

std::string TagsetInterpreter::build_text(const EventArgument* a) {
  std::string out;
  while (a) {
    if (argument_is_literal(a->kind)) {
      const std::string_view t = refs_.text_of(a);
      if (a->kind == evarg::operator_) out += ' ';
      out += t;
      if (a->kind == evarg::operator_ || a->kind == evarg::comma) out += ' ';
      a = a->next;
      continue;
    }
    const EventArgument* after = a->kind == evarg::indexed ? past_subscript(a) : a->kind == evarg::call ? past_call(a) : a->next;
    if (a->kind == evarg::call) {
      std::string result;
      const EventArgument* end = nullptr;
      if (!failed(call_value(a, &end, &result))) out += result;
    } else if (argument_is_value(a->kind) || a->kind == evarg::name || a->kind == evarg::nmvar) {
      const TagsetValue v = a->kind == evarg::stream ? TagsetValue{} : refs_.simple_resolve(a);
      if (v.type == tval::number || v.type == tval::integer) out += format_number(v.number, v.type == tval::integer);
      else if (v.type == tval::text || v.type == tval::character) out += v.text;
    }
    a = after;
  }
  return out;
}
