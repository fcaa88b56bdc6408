// TEMPLATE.EVENT, compile side: `parse` (522) reads the statements of an event
// definition with the event grammar (hostcm/event_grammar.h); `semantics`
// (262) builds the command records (yol/include/event_records.h) of the
// event's start and finish lists, and hands the base kinds to the template.
#include <new>

#include "destinations/generic/include/gendoc/env_record.h"
#include "host/core/keywords.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "hostcm/event_grammar.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"
#include "yolm/class_compile.h"
#include "yolm/event_compile.h"
#include "yolm/quvyolm.h"

namespace yolm {
namespace {

constexpr int32_t kUnknownName = 32;
constexpr int32_t kNoSlot = 9999;
constexpr Status kStatementFailed = st::make(0x80000000u);
// The string manager is asked this many times to scan directives again
// before the parse gives up with its answer.
constexpr int32_t kRestoreTries = 8;
constexpr int32_t kMostArguments = INT16_MAX;

template <class T>
T* pool_new(Object* self) {
  return static_cast<T*>(pool_alloc(self->pool, sizeof(T), poolflag::zero));
}

EventCompileState* event_state(Object* self, ClassRecord* context) {
  EventCompileState* s = own_scratch<EventCompileState>(self);
  if (s && !s->data) {
    s->data = event_data(self, context);
    s->list = &s->data->start;
  }
  return s;
}

// A fresh command of the type at the end of the current list.
Status new_command(const SemanticCall& c, EventCompileState* s, int32_t type) {
  EventCommand* command = pool_new<EventCommand>(c.self);
  if (!command) return st::out_of_memory;
  command->type = type;
  EventList* list = s->list;
  if (list->last) list->last->next = command;
  else list->first = command;
  list->last = command;
  ++list->count;
  s->command = command;
  s->to_condition = false;
  s->open.clear();
  s->function = 0;
  s->bracket_depth = 0;
  s->expression.clear();
  s->unusable_index = false;
  s->eval_target = type == evcmd::eval;
  s->expression_on = false;
  return 0;
}

bool next_is(const SemanticCall& c, std::string_view special) {
  const Token* next = xttknx(c.tokens(), 1);
  return next && next->is_special(special);
}

// The slot of a style attribute keyword, 0 when the word names none.
int32_t style_slot(const std::string& word) {
  const int32_t id = yolv::styalias(wobseli(word));
  if (id == 0) return 0;
  const int32_t slot = gen_fast_path(id);
  return slot ? slot : kNoSlot;
}

// What a name written as an item is: an event variable, a style attribute, a
// declared variable, or a function when "(" follows.
Status classify_name(const SemanticCall& c, const std::string& word, int32_t* kind, int32_t* value) {
  if (next_is(c, "(")) {
    *kind = evarg::call;
    return 0;
  }
  if (const auto variable = tagset_variable_by_keyword(word); *kind == evarg::name && variable) {
    *kind = evarg::event_variable;
    *value = *variable;
    return 0;
  }
  if (*kind == evarg::name && (*value = style_slot(word)) != 0) {
    *kind = evarg::style_attribute;
    return 0;
  }
  *value = 0;
  const int32_t declared = dictionary_kind(c.dictionary, word);
  if (declared == varkind::nmvar) {
    *kind = evarg::nmvar;
  } else if (declared == varkind::dynamic) {
    *kind = evarg::dynamic;
  } else if (*kind == evarg::name && declared != varkind::mvar) {
    xpmlog(kTemplateMessages, kUnknownName, {word});
    return st::reported;
  }
  return 0;
}

// A call's argument count grows with its first item and with each comma.
void count_call_argument(EventCompileState* s, int32_t kind) {
  if (s->open.empty() || s->open.back().kind != evarg::call) return;
  int32_t* count = s->open.back().arguments;
  if (kind == evarg::comma) ++*count;
  else if (*count == 0 && kind != evarg::call_end) *count = 1;
}

// Appends the argument to its owner: the command, or its condition.
Status append_argument(EventCompileState* s, EventArgument* a) {
  EventCommand* command = s->command;
  EventCondition* condition = s->to_condition ? command->condition : nullptr;
  if (condition) {
    if (condition->count >= kMostArguments) return kStatementFailed;
    (condition->last ? condition->last->next : condition->first) = a;
    condition->last = a;
    ++condition->count;
    return 0;
  }
  if (command->count >= kMostArguments) return kStatementFailed;
  (command->last ? command->last->next : command->first) = a;
  command->last = a;
  ++command->count;
  return 0;
}

// Opens and closes the calls, parentheses, functions and index brackets that
// the argument starts or ends.
void track_nesting(EventCompileState* s, EventArgument* a) {
  switch (a->kind) {
    case evarg::call: s->open.push_back({evarg::call, a->call_count}); break;
    case evarg::open_paren: s->open.push_back({evarg::open_paren, nullptr}); break;
    case evarg::cmp:
    case evarg::any:
    case evarg::exists:
    case evarg::contains:
      s->function = a->kind;
      s->command->condition->function = a->kind;
      s->open.push_back({a->kind, nullptr});
      break;
    case evarg::call_end:
    case evarg::close_paren:
    case evarg::function_end:
      if (!s->open.empty()) s->open.pop_back();
      break;
    case evarg::indexed: ++s->bracket_depth; break;
    case evarg::close_bracket:
      if (s->bracket_depth > 0) --s->bracket_depth;
      break;
    default: break;
  }
}

// 33 (kind, value): a new argument from the token just read.
Status argument_action(const SemanticCall& c, EventCompileState* s) {
  if (!s->command) return 0;
  int32_t kind = c.arg(0);
  int32_t value = c.arg(1);
  const Token& token = c.tokens()->current();
  std::string text = token.text;
  if (kind == evarg::name || kind == evarg::at_name) {
    if (Status st = classify_name(c, text, &kind, &value); failed(st)) return st;
  } else if (kind == evarg::memory && next_is(c, "[")) {
    kind = evarg::indexed;
  }
  const bool no_text = kind == evarg::call_end || kind == evarg::function_end;
  EventArgument* a = pool_new<EventArgument>(c.self);
  if (!a) return st::out_of_memory;
  a->kind = kind;
  a->value = value;
  // An empty text keeps the null handle that stands for it.
  if (!no_text && !(a->text = text_handle(c.self, text)) && !text.empty()) return text_refused(c, text);
  if (kind == evarg::call && !(a->call_count = static_cast<int32_t*>(pool_alloc(c.self->pool, sizeof(int32_t)))))
    return st::out_of_memory;
  count_call_argument(s, kind);
  if (Status st = append_argument(s, a); failed(st)) return st;
  // An EVAL's items go into its expression after its target (and the target's index).
  const bool eval_item = s->command->type == evcmd::eval && !s->eval_target;
  if (s->to_condition || eval_item) append_expression(*s, *a, text);
  track_nesting(s, a);
  if (s->eval_target && s->bracket_depth == 0 && kind != evarg::indexed) s->eval_target = false;
  return 0;
}

// 39 (1): a condition on the command; (2 .. 6) its type.
Status condition_action(const SemanticCall& c, EventCompileState* s) {
  if (!s->command) return 0;
  if (c.arg(0) != 1) {
    if (s->command->condition) s->command->condition->type = c.arg(0);
    return 0;
  }
  // An EVAL's own expression ends where its condition begins.
  if (s->command->type == evcmd::eval && !s->expression.empty()) {
    if (Status st = compile_expression(c.self, *s, true, &s->command->expression); failed(st)) return st;
  }
  EventCondition* made = pool_new<EventCondition>(c.self);
  if (!made) return st::out_of_memory;
  made->type = evcond::plain;
  s->command->condition = made;
  s->to_condition = true;
  s->open.clear();
  s->function = 0;
  s->bracket_depth = 0;
  s->expression.clear();
  return 0;
}

// 31 (999): the end of a command: its condition's or its EVAL's text compiled.
Status end_command(Object* self, EventCompileState* s) {
  EventCommand* command = s->command;
  if (!command) return 0;
  EventCondition* condition = command->condition;
  Status status = 0;
  if (condition && condition->count > 0 && !s->expression.empty())
    status = compile_expression(self, *s, false, &condition->tree);
  else if (command->type == evcmd::eval && !command->expression && !s->expression.empty())
    status = compile_expression(self, *s, true, &command->expression);
  s->to_condition = false;
  s->expression.clear();
  return status;
}

Status command_action(const SemanticCall& c, EventCompileState* s) {
  const int32_t what = c.arg(0);
  if (what == evact::end_of_command) return end_command(c.self, s);
  if (what == 1) {
    Status st = new_command(c, s, c.arg(1));
    if (!failed(st) && c.action->kind == evact::flow_command) s->to_condition = true;
    return st;
  }
  if (!s->command) return 0;
  if (what == 2) {
    s->command->name = text_handle(c.self, c.tokens()->current().text);
    return s->command->name ? 0 : st::out_of_memory;
  }
  if (what == 3) s->command->phase = static_cast<uint8_t>(c.arg(1));
  return 0;
}

Status switch_list(EventCompileState* s, bool finish) {
  EventList* list = finish ? &s->data->finish : &s->data->start;
  list->given = 1;
  s->list = list;
  s->command = nullptr;
  if (finish) s->finish_mode = true;
  return 0;
}

Status event_actions(const SemanticCall& c) {
  EventCompileState* s = event_state(c.self, c.context);
  if (!s) return st::out_of_memory;
  switch (c.action->kind) {
    case evact::start_list: return switch_list(s, false);
    case evact::finish_list: return switch_list(s, true);
    case evact::command:
    case evact::set_command:
    case evact::eval_command:
    case evact::flow_command:
    case evact::unset_command: return command_action(c, s);
    case evact::argument: return argument_action(c, s);
    case evact::variable_set:
      if (s->command) s->command->variable_set = c.arg(0);
      return 0;
    case evact::condition: return condition_action(c, s);
    case evact::negate:
      if (s->command && s->command->condition) s->command->condition->negated = 1;
      s->expression += '^';
      return 0;
    default: return 0;
  }
}

ClassGrammar yolevtg() { return class_grammar("yolevtg", yolevtg_text()); }

Status set_scan(Object* manager, int32_t value) {
  AttributeItem item = item_i32(attr::scan_directives, value);
  return send(manager, sel::set_attrs, item);
}

// 522: the statements of an event, read with the string manager's directive
// scan off (event texts keep their "%" as written), which is then turned
// back on; a manager that keeps refusing fails the parse with its answer.
Status event_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items) return st::bad_item;
  EventCompileState* s = event_state(self, context);
  if (!s) return st::out_of_memory;
  if (Items(count, items).i32(attr::fresh_record) != 0) {
    *s = EventCompileState{};
    s->data = event_data(self, context);
  }
  s->list = &s->data->start;
  s->command = nullptr;
  Object* manager = string_manager_of(self);
  set_scan(manager, 0);
  // Conditions and EVAL compare with "<=", "=<", ">=", "=>", "^=" and "~=",
  // so "=" joins its neighbour here: the driver's flag bit 31 (-1 sets it),
  // the other items following on as they came.
  AttributeItem parent[3] = {items[0], item_i32(attr::parser_flags, -1),
                             item_list(attr::continuation, count > 1 ? items + 1 : nullptr,
                                       static_cast<uint16_t>(count > 1 ? count - 1 : 0))};
  Status status = base_parse(self, 3, parent, yolevtg());
  if (failed(status)) {
    set_scan(manager, 1);
    return status;
  }
  for (int32_t i = 0; i < kRestoreTries; ++i)
    if (!failed(status = set_scan(manager, 1))) break;
  return status;
}

Status event_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  return class_semantics(self, context, count, items, event_actions);
}

}  // namespace
}  // namespace yolm

Status yolevt2l_compile(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::parse, yolm::event_parse, Bind::instance},
      {sel::semantics, yolm::event_semantics, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
