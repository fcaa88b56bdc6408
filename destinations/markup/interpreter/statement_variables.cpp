// SET, UNSET and EVAL on memory variables, list and dictionary elements and
// streams; ITERATE and NEXT over a list or dictionary; PUTVARS and DOVARS over
// the variables of a kind.
#include <cstdio>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/tagset_interpreter.h"
#include "host/collections/associative_array.h"
#include "host/classes/classes.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "yol/include/event_template.h"

namespace {
// Six significant digits with no trailing zeros, so 3.0 gives "3", 0.5 gives "0.5" and 1234567
// gives "1.23457e+06". The same form serves as dictionary key and as loop text, which keeps a
// number stored under an index findable by that index.
std::string number_key(double n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%g", n);
  return buffer;
}

// A list position from an index: negative ones count from the end.
int32_t position(const TagsetValue& index, int32_t count) {
  // Positions are 1-based. With 5 elements, -1 gives 5, -5 gives 1 and -6 gives 0. Zero and
  // numbers past the end come back unclamped, so the caller must check the range before indexing.
  auto i = static_cast<int32_t>(index.number);
  return i < 0 ? i + count + 1 : i;
}

std::string value_string(const TagsetValue& v) {
  if (v.type == tval::number || v.type == tval::integer) return number_key(v.number);
  return std::string(v.text);
}
}  // namespace

// A memory target goes first because set_memory decides for itself when the pending pieces are
// written. For the other targets they are written here, before anything changes, even when the
// statement has no target.
Status TagsetInterpreter::set(EventCommand* c) {
  const EventArgument* target = c->first;
  if (target && target->kind == evarg::memory) return set_memory(c, target);
  if (Status s = write_pieces(); failed(s) || !target) return s;
  if (target->kind == evarg::stream) return set_stream(c, target);
  if (target->kind != evarg::indexed) return 0;
  // The value starts behind the index operands, so these are skipped before the text is built. It
  // is charged to the budget before it is stored; a refused charge leaves the collection as it
  // was.
  std::string text = build_text(past_subscript(target));
  if (!budget_.bytes(static_cast<int64_t>(text.size()))) return budget_spent(c);
  return store(target, {tval::text, 0, std::move(text)});
}

// A memory variable set to the text it holds already (a separator set for
// every cell) keeps it, and the pieces that may point into it wait; any
// other value is set once those pieces are written.
Status TagsetInterpreter::set_memory(EventCommand* c, const EventArgument* target) {
  // A function among the operands may write: the pieces go before it.
  bool calls = false;
  for (const EventArgument* a = target->next; a && !calls; a = a->next) calls = a->kind == evarg::call;
  if (calls)
    if (Status s = write_pieces(); failed(s)) return s;
  // One quoted text (a separator) is read where it lies, not built.
  const EventArgument* value = target->next;
  // Declared outside the choice below because the text view may point into it; it has to live
  // until the value is stored, where it is moved rather than copied.
  std::string built;
  const bool literal = value && value->kind == evarg::quoted && !value->next;
  if (!literal) built = build_text(value);
  const std::string_view text = literal ? refs_.text_of(value) : std::string_view(built);
  const std::string_view name = refs_.text_of(target);
  // An empty text skips the lookup, so it counts as a change: the pieces are written and the
  // return below leaves the variable with its former value.
  const MemoryValue* held = text.empty() ? nullptr : refs_.memory_of(target);
  const bool same = held && !held->collection && held->entry.type == tval::text && held->entry.text == text;
  if (!same)
    if (Status s = write_pieces(); failed(s)) return s;
  if (text.empty()) return 0;
  // The charge is made even when the variable keeps its text, so a repeated SET costs the same
  // budget each time it runs.
  if (!budget_.bytes(static_cast<int64_t>(text.size()))) return budget_spent(c);
  if (!same) state_.memory.set(name, {tval::text, 0, literal ? std::string(text) : std::move(built)});
  return 0;
}

// Stores one element for both SET and EVAL. The type of the index tells which sort of collection
// to ask for, but the branch follows the collection that comes back, so a numeric index into a
// dictionary becomes its digits as key. Keys are lowercased here and in unset, which makes them
// match whatever their case. A dictionary given no index takes nothing.
Status TagsetInterpreter::store(const EventArgument* target, MemoryEntry value) {
  const EventArgument* sub = target->next;
  const bool no_index = !sub || sub->kind == evarg::close_bracket;
  const TagsetValue index = no_index ? TagsetValue{} : refs_.subscript(sub);
  const bool key = index.type == tval::text || index.type == tval::character;
  MemoryCollection* list = state_.memory.collection(refs_.text_of(target), key, true);
  if (list->dictionary) {
    if (!no_index) list->entries[lower_case(key ? std::string(index.text) : number_key(index.number))] = std::move(value);
    return 0;
  }
  // Position 0 stands for no index and falls through to the append. In a list of 3, index 3 or -1
  // replaces the third element, while 4, 9 or -4 adds a fourth; no gap is filled.
  const int32_t at = no_index ? 0 : position(index, list->count());
  if (at >= 1 && at <= list->count()) list->list[static_cast<size_t>(at - 1)] = std::move(value);
  else list->list.push_back(std::move(value));
  return 0;
}

// Sends the value operands through the normal output path with the target as current stream, then
// puts the former stream back. The budget is charged a flat amount up front, as the length is not
// known until the output has run.
Status TagsetInterpreter::set_stream(EventCommand* c, const EventArgument* target) {
  if (!budget_.bytes(kStreamSetBytes)) return budget_spent(c);
  const std::string name = stream_name(target);
  Object* stream = nullptr;
  if (Status s = state_.streams.make(name, &stream); failed(s)) return s;
  const EventArgument* rest = target->next;
  // When the first value operand names the target itself, the save point is told to keep the
  // target, and the operand is skipped so that the stream is not written into itself.
  const bool keep = rest && rest->kind == evarg::stream && lower_case(stream_name(rest)) == lower_case(name);
  if (keep) rest = rest->next;
  Status s = keep ? send(stream, sel::save_point, item_i32(attr::keep_target, 1)) : send(stream, sel::save_point);
  if (failed(s)) return s;
  Object* previous = state_.streams.current;
  if (Status w = switch_to(stream); failed(w)) return w;
  saved_stream_ = stream;
  s = output(rest, false);
  saved_stream_ = nullptr;
  if (!failed(s)) s = write_pieces();
  // The former stream is restored and the prune sent even if the output failed, since otherwise
  // later text would land in the target. The status returned is that of the first step that
  // failed.
  const Status back = switch_to(previous);
  if (!failed(s)) s = back;
  const Status pruned = send(stream, sel::prune);
  return failed(s) ? s : pruned;
}

// Pending pieces may point into the texts about to be removed, so they are written first.
Status TagsetInterpreter::unset(EventCommand* c) {
  if (Status s = write_pieces(); failed(s)) return s;
  for (const EventArgument* a = c->first; a;) {
    const std::string_view name = refs_.text_of(a);
    switch (a->kind) {
      case evarg::memory: state_.memory.remove(name); break;
      case evarg::all: state_.memory.clear(); break;
      case evarg::stream:
        if (Object* s = state_.streams.find(name)) {
          // The document must stop writing to a stream before that stream is reset.
          if (s == state_.streams.current)
            if (Status w = switch_to(nullptr); failed(w)) return w;
          if (Status r = send(s, sel::reset); failed(r)) return r;
        }
        break;
      case evarg::indexed: {
        MemoryCollection* list = state_.memory.collection(name, false, false);
        const TagsetValue index = refs_.subscript(a->next);
        if (list && list->dictionary) {
          list->entries.erase(lower_case(index.type == tval::text ? std::string(index.text) : number_key(index.number)));
        } else if (list) {
          // Later elements move down by one: after element 1 of 3 is removed, the old second
          // answers to index 1. An index out of range removes nothing.
          const int32_t at = position(index, list->count());
          if (at >= 1 && at <= list->count()) list->list.erase(list->list.begin() + (at - 1));
        }
        // This already lands on the operand after the subscript; the common advance below would
        // skip one more, hence the continue.
        a = past_subscript(a);
        continue;
      }
      default: break;
    }
    a = a->next;
  }
  return 0;
}

Status TagsetInterpreter::eval(EventCommand* c) {
  const EventArgument* target = c->first;
  if (Status s = write_pieces(); failed(s) || !target || !c->expression) return s;
  if (target->kind != evarg::memory && target->kind != evarg::indexed) return 0;
  ExprResult result{};
  std::string text;
  // An expression that gives no result leaves the target unchanged and is not reported as a
  // failure.
  if (!evaluate(c->expression, &c->prepared, c, &result, &text)) return 0;
  MemoryEntry entry;
  if (result.type == exprres::number) {
    entry = {tval::number, result.number, {}};
  } else {
    if (!budget_.bytes(static_cast<int64_t>(text.size()))) return budget_spent(c);
    entry = {tval::text, 0, std::move(text)};
  }
  if (target->kind == evarg::indexed) return store(target, std::move(entry));
  state_.memory.set(refs_.text_of(target), std::move(entry));
  return 0;
}

// Publishes one loop step through the event variables _name_ and _value_. The pieces go first
// because they may still point into the strings overwritten here. An empty name or value unsets
// its variable, which is how ITERATE and NEXT show that nothing is left; a stream keeps _value_
// set, though its text is empty.
Status TagsetInterpreter::loop_values(std::string_view name, const TagsetValue& value, Object* stream) {
  if (Status s = write_pieces(); failed(s)) return s;
  loop_name_.assign(name);
  loop_value_ = value_string(value);
  loop_stream_ = stream;
  VariableSlots& slots = *call_.slots;
  if (name.empty()) slots.unset(tv::_name_);
  else slots.set_text(tv::_name_, loop_name_);
  if (loop_value_.empty() && !stream) slots.unset(tv::_value_);
  else slots.set_text(tv::_value_, loop_value_);
  return 0;
}

Status TagsetInterpreter::iterate(EventCommand* c) {
  const std::string_view name = refs_.text_of(c->name);
  MemoryValue* v = state_.memory.find(name);
  if (!v || !v->collection) return 0;
  const MemoryCollection& list = *v->collection;
  Iteration& at = state_.memory.start_iteration(name);
  if (list.dictionary) {
    if (list.entries.empty()) return loop_values({}, {});
    // The key is remembered, not a place in the map, so entries may come and go between this and
    // NEXT.
    at.key = list.entries.begin()->first;
    return loop_values(at.key, list.entries.begin()->second.value());
  }
  at.position = 1;
  return list.list.empty() ? loop_values({}, {}) : loop_values({}, list.list.front().value());
}

Status TagsetInterpreter::next(EventCommand* c) {
  const std::string_view name = refs_.text_of(c->name);
  MemoryValue* v = state_.memory.find(name);
  if (!v || !v->collection) return 0;
  const MemoryCollection& list = *v->collection;
  Iteration* at = state_.memory.iteration(name);
  if (!at) return loop_values({}, {});
  if (list.dictionary) {
    // Finds the first key after the remembered one, even if that one has been removed: standing on
    // "a" among a, b, c, with b removed meanwhile, it gives c.
    auto it = list.entries.upper_bound(at->key);
    if (it == list.entries.end()) {
      state_.memory.end_iteration(name);
      return loop_values({}, {});
    }
    at->key = it->first;
    return loop_values(at->key, it->second.value());
  }
  // In a list of 3, position 2 moves on to 3 and reads slot 2; from position 3 the iteration ends,
  // and further NEXTs find none and leave both variables unset.
  if (at->position + 1 > list.count()) {
    state_.memory.end_iteration(name);
    return loop_values({}, {});
  }
  ++at->position;
  return loop_values({}, list.list[static_cast<size_t>(at->position - 1)].value());
}

// Collects the variables worth showing before the loop writes any. Empty texts are left out of
// each kind, but a zero number counts as a value in memory variables and collections, while a zero
// integer event variable counts as unset.
std::vector<TagsetInterpreter::LoopVariable> TagsetInterpreter::variables_of(int32_t set, const EventArgument* named) {
  std::vector<LoopVariable> out;
  auto add_collection = [&](const MemoryCollection& list) {
    if (list.dictionary) {
      for (const auto& [key, entry] : list.entries)
        if (entry.type == tval::number || !entry.text.empty()) out.push_back({key, value_string(entry.value())});
    } else {
      for (const MemoryEntry& entry : list.list)
        if (entry.type == tval::number || !entry.text.empty()) out.push_back({{}, value_string(entry.value())});
    }
  };
  switch (set) {
    case evset::event:
      for (int32_t v = 0; v < kTagsetVariableCount; ++v) {
        // The loop itself sets these two, so listing them would show its own state.
        if (v == tv::_name_ || v == tv::_value_) continue;
        const VariableSlot& slot = (*call_.slots)[v];
        const bool holds = (slot.type == ty::i32 && slot.integer != 0) || (slot.type == ty::text && !slot.text.empty()) ||
                           (slot.type == ty::byte && !call_.slots->value(v).empty() && call_.slots->value(v)[0] != 0);
        if (holds) out.push_back({std::string(mupattrlist[static_cast<size_t>(v)]), std::string(call_.slots->value(v))});
      }
      break;
    case evset::style:
      for (int32_t slot = 0; call_.style_items && slot < kEnvSlots; ++slot) {
        const AttributeItem& it = call_.style_items[slot];
        if (it.id != 0 && it.type == ty::text) out.push_back({std::string(wobsels(it.id)), std::string(it.text_view())});
      }
      break;
    case evset::memory:
      state_.memory.each([&](const std::string& name, const MemoryValue& value) {
        if (value.collection) return;
        if (value.entry.type == tval::number || !value.entry.text.empty())
          out.push_back({name, value_string(value.entry.value())});
      });
      break;
    case evset::dynamic:
      for (int32_t i = 0; call_.dynamic && i < assoc_array_count(call_.dynamic); ++i) {
        AttributeItem key{}, value{};
        if (!assoc_array_entry(call_.dynamic, i, &key, &value) || key.type != ty::text) continue;
        std::string text = value.type == ty::text ? std::string(value.text_view())
                           : value.type == ty::dbl ? number_key(value.v.d)
                           : value.type == ty::i32 ? std::to_string(value.v.i32)
                                                   : std::string();
        if (!text.empty()) out.push_back({std::string(key.text_view()), std::move(text)});
      }
      break;
    case evset::stream:
      // A stream is passed on by pointer with an empty value; its content is not copied into the
      // list.
      for (const auto& [name, stream] : state_.streams.all())
        if (static_cast<int64_t>(TagsetStreams::size(stream)) != 0) out.push_back({name, {}, stream});
      break;
    case evset::variable:
      if (named && (named->kind == evarg::memory || named->kind == evarg::quoted))
        if (MemoryValue* v = state_.memory.find(refs_.text_of(named)); v && v->collection)
          add_collection(*v->collection);
      break;
    default: break;
  }
  return out;
}

Status TagsetInterpreter::putvars(EventCommand* c) {
  const std::vector<LoopVariable> vars = variables_of(c->variable_set, c->first);
  for (const LoopVariable& v : vars) {
    // Each variable costs a statement, so a long list cannot run past the budget within one
    // PUTVARS.
    if (!budget_.statement()) return budget_spent(c);
    if (Status s = make_room(); failed(s)) return s;
    if (Status s = loop_values(v.name, TagsetValue::of_text(v.value), v.stream); failed(s)) return s;
    // Buffered text is flushed before the stream is used as a value, and a stream that is also the
    // current output is switched away from first, so it is not read while being written.
    if (v.stream) {
      Status s = doc_.flush_buf();
      if (!failed(s) && v.stream == state_.streams.current) s = switch_to(nullptr);
      if (failed(s)) return s;
    }
    if (Status s = output(c->first, false, c->variable_set == evset::variable); failed(s)) return s;
  }
  loop_stream_ = nullptr;
  return 0;
}

// Handles one variable per run and keeps its place in the command: with 2 variables, the runs at
// positions 0 and 1 each open a level, and the run at 2 resets to 0 and ends. The list is
// collected anew each time, so the position counts in the variables as they then stand.
Status TagsetInterpreter::dovars(EventCommand* c) {
  const std::vector<LoopVariable> vars = variables_of(c->variable_set, nullptr);
  const auto at = static_cast<size_t>(c->resume_position);
  if (!c->target || at >= vars.size()) {
    c->resume_position = 0;
    loop_stream_ = nullptr;
    return 0;
  }
  if (Status s = loop_values(vars[at].name, TagsetValue::of_text(vars[at].value), vars[at].stream); failed(s)) return s;
  c->resume_position = static_cast<int32_t>(at + 1);
  const size_t before = levels_.size();
  // The target runs its finish part only when the current level is in its own finish state and the
  // target has finish statements or no sections at all; otherwise it starts. A level must be open
  // here.
  const int32_t phase = levels_.back().state == 1 && (c->finish_target_count > 0 || !c->target_has_sections) ? 1 : 0;
  Status s = open_level(c, phase);
  // No level opened (blocked, refused or nothing to run): the loop ends.
  if (levels_.size() == before) c->resume_position = 0;
  return s;
}
