// YOL.STATEMENT: the class set-up, `new`, `delete`, `parse` (one statement,
// parsed with the statement grammar on a descriptor of its own that is freed
// afterwards) and `semantics`, which carries out the grammar's actions.
#include <cstring>
#include <new>
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "statement/actions.h"
#include "statement/quvyolt.h"
#include "statement/server_link.h"
#include "statement/statement_grammar.h"
#include "yol/include/yol_services.h"

namespace {

StatementData* data(Object* self, const ClassRecord* context) { return data_of<StatementData>(self, context); }

Status stmt_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  Status s = call_fixed(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, selector);
  StatementData* d = data(obj, context);
  std::memset(reinterpret_cast<char*>(d) + sizeof(YolData), 0, sizeof(StatementData) - sizeof(YolData));
  block_reset(d, obj->pool);
  return s;
}

Status stmt_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  {
    TraceGuard trace(self, context, selector);
    statement_release(data(self, context), self->pool);
  }
  return call_fixed(self, context->parent, selector, 0, nullptr);
}

// A fresh descriptor for one parse, from the object's pool.
parse_grammar* new_descriptor(Object* self, const Grammar* grammar) {
  void* memory = pool_alloc(self->pool, sizeof(parse_grammar));
  if (!memory) return nullptr;
  auto* descriptor = new (memory) parse_grammar{};
  descriptor->grammar = grammar;
  return descriptor;
}

// 522: item 0 the caller's parse control record, item 1 (optional) the
// tokenizer to read; without it the host's current one.
Status stmt_parse(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  auto* control = static_cast<ParseControl*>(items[0].v.ptr);
  auto* tokenizer = count >= 2 ? static_cast<Tokenizer*>(items[1].v.ptr) : nullptr;
  const Grammar* grammar = statement_grammar();
  parse_grammar* descriptor = grammar ? new_descriptor(self, grammar) : nullptr;
  if (!descriptor) {
    if (grammar) xprrlog(0, st::out_of_memory);
    control->state = parse_state::failed;
    return st::reported;
  }
  yolv::yolprse(self, tokenizer, descriptor, nullptr, nullptr, nullptr, nullptr, 0, nullptr, -1, nullptr, 0, control,
                0);
  descriptor->~parse_grammar();
  pool_free(self->pool, descriptor);
  return 0;
}

Status refresh_path(const ActionCall& c) {
  Object* manager = c.path_manager();
  return manager ? send(manager, sel::set_macro_var) : 0;
}

Status tokenizer_option(const ActionCall& c) {
  const int16_t v = c.value(0);
  Tokenizer* t = c.descriptor->tokenizer;
  xttksp(t, v % 100, v < 100 ? 1 : 0);
  // The action sees the next token read ahead but not taken: only what is read
  // ahead is read again.
  return xttrscn(t, 0);
}

Status preferences(const ActionCall& c) {
  Object* server = c.server();
  return server ? send(server, sel::preferences) : 0;
}

Status dispatch(const ActionCall& c) {
  switch (c.record->kind) {
    case action::refresh_path: return refresh_path(c);
    case action::complete:
      c.control->stop = 1;
      return 0;
    case action::tokenizer_option: return tokenizer_option(c);
    case action::trace: return trace_action(c);
    case action::request: return request_action(c);
    case action::output_entry: return output_entry_action(c);
    case action::preferences: return preferences(c);
    case action::rbest:
    case action::proc_title:
    case action::results:
    case action::verify:
    case action::use_gopt: return session_flag_action(c);
    case action::graphics: return graphics_action(c);
    case action::proc_label:
    case action::max_decimals:
    case action::escape_chars:
    case action::monitor: return session_text_action(c);
    case action::template_path: return template_path_action(c);
    case action::output_path: return output_path_action(c);
    default: xpmlog(580, 57, {std::to_string(c.record->kind)}); return 0;
  }
}

bool is_layout_option(const ActionRecord* r) {
  return r->kind == action::request && r->value(0) == 1 && r->value(1) == group::layout;
}

// A layout request waits for the next action that is not one of its options.
Status broadcast_pending(const ActionCall& c) {
  StatementData* d = c.d;
  if (!d->pending || is_layout_option(c.record)) return 0;
  Object* server = c.server();
  if (!server) return 0;
  Status s = server_link().broadcast(server, d->pending, d->count, d->items);
  d->pending = 0;
  d->count = 0;
  return s;
}

// 262: the parser's six items: descriptor, current token, action record, the
// parse's object, a value not used, the parse control record.
Status stmt_semantics(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 6) return st::bad_item;
  ActionCall c{self,
               data(self, context),
               static_cast<parse_grammar*>(items[0].v.ptr),
               static_cast<const Token*>(items[1].v.ptr),
               static_cast<const ActionRecord*>(items[2].v.ptr),
               static_cast<ParseControl*>(items[5].v.ptr)};
  if (!c.descriptor || !c.record || !c.control) return st::bad_item;
  if (c.descriptor->status) return reads_data_set_options(*c.record) ? read_data_set_options(c, false) : 0;
  Status s = broadcast_pending(c);
  if (!failed(s)) s = dispatch(c);
  // A layout request with too many numbers only warns; everything else fails the statement.
  if (failed(s) && s != stmtst::too_many_numbers) {
    if (!status_is(s, st::reported) && !status_is(s, stmtst::block_full) && !c.descriptor->status) xprrlog(0, s);
    c.fail();
  }
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, stmt_new, Bind::class_method},
    {sel::delete_, stmt_delete, Bind::instance},
    {sel::parse, stmt_parse, Bind::instance},
    {sel::semantics, stmt_semantics, Bind::instance},
};
// The class record names the main module, as the system always has; the
// catalog routes by package and class, not by this name.
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Object* ActionCall::server() const { return block() ? block()->server.object : nullptr; }
Object* ActionCall::path_manager() const { return block() ? block()->path_manager : nullptr; }

std::string_view ActionCall::text() const {
  // No text is still an empty text with an address: actions copy it as it is.
  if (!token || token->kind == TokenKind::end || !token->text.data()) return std::string_view("", 0);
  return token->text;
}

Status yolstmt(ClassRequest* request) {
  return setup_class(request, {"YOL", "STATEMENT", "YOL.YOL", kModules, {}, sizeof(StatementData)}, kMethods);
}
