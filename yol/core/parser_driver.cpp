// The statement parser driver and the semantic callable it gives the parser.
#include "yol/include/parser_driver.h"

#include <string>

#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"

namespace {

// Runs a grammar over a tokenizer's input one statement at a time, with one ParseControl shared by
// nested parses. yolprse checks its arguments, builds the SemanticContext, and lets a ParseRun
// rewire the descriptor and tokenizer before parse_statements starts. The grammar's actions come
// back through yolsem, which finds the context in the descriptor and passes them to an object's
// method or a plain function. The ParseRun must end before the context leaves scope, since the
// descriptor points at it while the parse runs.
constexpr int32_t kLeastWarningLimit = 512;
constexpr int32_t kLeastErrorLimit = 4000;
constexpr const char* kDefaultEndWord = "END";

// Tokenizer options the driver sets for every parse.
constexpr int32_t kOptionParse = 31;
constexpr int32_t kOptionNoColon = 4;
constexpr int32_t kOptionKept = 32;  // kept at the value it had before the parse

// The associative array of a parse with a parsing object, in the object's pool.
Status new_array(Object* object, Object** out) {
  Pool* pool = object->pool;
  TaskContext* context = pool && pool->owner ? pool->owner : host_current_context();
  AttributeItem items[] = {item_text(attr::class_package, "Collection"),
                           item_text(attr::class_name, "AssociativeArray"),
                           item_obj_out(attr::result_object),
                           item_ptr(attr::pool, pool),
                           item_i32(attr::collection_flags, 0),
                           item_i32(attr::collection_kind, 11),
                           item_i32(attr::collection_size, 10)};
  // The new instance comes back in the result_object item, which is why the next line reads
  // items[2]; reordering the items means changing that index.
  Status s = send(xobinit(context), sel::new_inst, items);
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

// Makes the array, hands it to the object, publishes the given object in it.
// A failure is logged once and answered; the array is then gone.
Status prepare_object(SemanticContext* context, Object* publish) {
  Status s = new_array(context->object, &context->array);
  if (failed(s)) {
    xprrlog(0, s);
    return s;
  }
  AttributeItem array = item_obj(attr::positional, context->array);
  send(context->object, sel::init_var, array);
  if (!publish) return 0;
  AttributeItem entry[] = {item_text(attr::positional, prse::published_key), item_obj(attr::positional, publish)};
  s = send(context->array, sel::add, entry);
  if (failed(s)) {
    xprrlog(0, s);
    host_delete(context->array);
    context->array = nullptr;
  }
  return s;
}

// A quoted string never counts, so END in quotes stays data. A word is compared with case ignored
// on both sides, so end matches END; a token of another kind must match exactly.
bool is_end_word(const Token* token, std::string_view end_word) {
  if (!token || token->kind == TokenKind::end || token->kind == TokenKind::string) return false;
  const std::string text = token->kind == TokenKind::word ? token->upper() : token->text;
  if (text.size() != end_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = end_word[i];
    if (token->kind == TokenKind::word) c = upper_char(c);
    if (text[i] != c) return false;
  }
  return true;
}

// One parse in progress: what it changed, put back when it ends however it ends.
class ParseRun {
 public:
  ParseRun(Tokenizer* tokenizer, parse_grammar* descriptor, ParseControl* control, SemanticContext* context)
      : t_(tokenizer), d_(descriptor), control_(control), context_(context) {}
  ParseRun(const ParseRun&) = delete;
  ParseRun& operator=(const ParseRun&) = delete;

  void begin(TokenFunction token_function, const int16_t* options, int32_t option_count, uint32_t flags,
             int32_t equals_token) {
    // The copy must be taken before the descriptor is rewired, as the destructor takes the four
    // wiring fields back from it.
    wiring_ = *d_;
    d_->tokenizer = t_;
    d_->semantic_context = context_;
    // Read before the initialization and the caller's options can change it; it is written back as
    // the last option below.
    const int32_t kept = xttkqsp(t_, kOptionKept);
    xsstmti(d_, token_function, yolsem);
    enter_nest();
    xttksvf(t_, 83);
    // Options come as pairs of number and value; an odd one left over is ignored, so a count of 5
    // applies two pairs. They go in before the driver's own settings, which therefore win.
    for (int32_t i = 0; options && i + 1 < option_count; i += 2) xttksp(t_, options[i], options[i + 1]);
    set_token_characters(flags, equals_token);
    xttksp(t_, kOptionParse, 1);
    if (flags & prse::no_colon) xttksp(t_, kOptionNoColon, 1);
    xttksp(t_, kOptionKept, kept);
    warnings_ = tokenwarn(t_);
    errors_ = tokenerr(t_);
    // Limits are only raised: 100 warnings becomes 512, while 600 stays. The destructor sets both
    // limits back to the values just read.
    if (warnings_ < kLeastWarningLimit) xtsctlw(t_, kLeastWarningLimit);
    if (errors_ < kLeastErrorLimit) xtsctle(t_, kLeastErrorLimit);
    begun_ = true;
  }

  ~ParseRun() {
    if (!begun_) return;
    xhqrel(t_, -4, 0);
    xsstmte(d_);
    control_->current = outer_;
    // Only the nested bit returns to its earlier value; changes made meanwhile to the outer
    // descriptor's other flags are kept.
    if (outer_) outer_->flags = static_cast<int16_t>((outer_->flags & ~parse_flags::nested) | outer_nested_);
    xttksvf(t_, 82);
    xttkid(t_, characters_.data(), size32(characters_.size()));
    xtsctlw(t_, warnings_);
    xtsctle(t_, errors_);
    // A parse nested on the same descriptor leaves the outer one wired as it was.
    d_->tokenizer = wiring_.tokenizer;
    d_->semantic_context = wiring_.semantic_context;
    d_->token_function = wiring_.token_function;
    d_->semantic = wiring_.semantic;
  }

  parse_grammar* outer() const { return outer_; }

 private:
  // control->current is the top of a stack linked by the outer_ members: this run's descriptor
  // becomes the top, and the destructor makes outer_ current again. Runs on one control block must
  // therefore end in the reverse order of their start.
  void enter_nest() {
    outer_ = control_->current;
    if (outer_) {
      outer_nested_ = static_cast<int16_t>(outer_->flags & parse_flags::nested);
      outer_->flags = static_cast<int16_t>(outer_->flags | parse_flags::nested);
    }
    control_->current = d_;
  }

  void set_token_characters(uint32_t flags, int32_t equals_token) {
    characters_.resize(static_cast<size_t>(xttkidq(t_, nullptr, 0)));
    xttkidq(t_, characters_.data(), size32(characters_.size()));
    // With the colon allowed the set is +{[: and a nonzero equals_token adds the equals sign.
    // Under no_colon, equals_token has no effect and the set stays +{[.
    std::string chars = "+{[";
    if (!(flags & prse::no_colon)) {
      chars += ':';
      if (equals_token) chars += '=';
    }
    xttkid(t_, chars.data(), size32(chars.size()));
  }

  Tokenizer* t_;
  parse_grammar* d_;
  ParseControl* control_;
  SemanticContext* context_;
  parse_grammar wiring_;
  parse_grammar* outer_ = nullptr;
  int16_t outer_nested_ = 0;
  std::string characters_;
  int32_t warnings_ = 0;
  int32_t errors_ = 0;
  bool begun_ = false;
};

// One statement; false when it read no token at all (only a token function
// that never takes a token can do that), which would loop for ever.
bool parse_statement(Tokenizer* t, parse_grammar* d, ParseControl* control) {
  const size_t before = t->mark().lex.offset;
  xsstmt(d);
  if (t->mark().lex.offset != before || control->state == parse_state::stop) return true;
  host_log_error("The statement parser read no token; the parse stops.");
  control->state = parse_state::stop;
  return false;
}

// The statement loop. Ends at the end of the input or step (stopping the outer
// parses when nested), before the end word and ";", or when the state or the
// stop flag says so.
void parse_statements(Tokenizer* t, parse_grammar* d, ParseControl* control, bool nested, std::string_view end_word,
                      bool has_end_word) {
  for (;;) {
    // An earlier loop on this control block set end_seen and left the end word and its semicolon
    // unread. The statement they form is parsed here without testing for the end word, or the loop
    // would stop at the same place again.
    if (control->end_seen) {
      control->end_seen = 0;
      if (!parse_statement(t, d, control)) return;
    } else {
      const int32_t follows = xttkst(t);
      if (follows == follows::end_of_input || follows == follows::end_of_step || follows == follows::stopped) {
        if (nested) control->stop = 1;
        return;
      }
      // The word alone is not enough: with END as the end word, "end;" stops the loop but "end =
      // 1;" is parsed as a statement.
      if (has_end_word && is_end_word(xttknx(t, 1), end_word)) {
        const Token* after = xttkpk(t, 1);
        if (after && after->is_special(";")) {
          control->end_seen = 1;
          return;
        }
      }
      if (!parse_statement(t, d, control)) return;
    }
    if (control->state == parse_state::stop) return;
    // A nonzero descriptor status turns ok or warning into failed; a state that is already
    // something else is kept. The failed state does not end the loop, so later statements are
    // still parsed.
    if ((control->state == parse_state::ok || control->state == parse_state::warning) && d->status)
      control->state = parse_state::failed;
    if (control->stop) return;
  }
}

}  // namespace

// The -1 asks for the limit in force rather than setting one; ParseRun saves the answer and hands
// it back when it ends.
int32_t tokenwarn(Tokenizer* tokenizer) { return xtsctlw(tokenizer, -1); }
int32_t tokenerr(Tokenizer* tokenizer) { return xtsctle(tokenizer, -1); }

void yolprse(Object* object, Tokenizer* tokenizer, parse_grammar* descriptor, SemanticFunction plain,
             TokenFunction token_function, void* user, Object* publish, int32_t option_count, const int16_t* options,
             int32_t end_length, const char* end_word, uint32_t flags, ParseControl* control, int32_t equals_token) {
  if (!control || control->state == parse_state::stop) return;
  // Actions need a receiver, either the object or the plain function. When both are given, yolsem
  // uses the object.
  if (!object && !plain) {
    control->state = parse_state::stop;
    return;
  }
  Tokenizer* t = tokenizer ? tokenizer : xtanch()->tokenizer;
  if (!descriptor || !descriptor->grammar || !t) {
    host_log_error(!t ? "The statement parser has no tokenizer to read from."
                      : "The statement parser was given no grammar.");
    control->state = parse_state::stop;
    return;
  }
  std::string_view end;
  // A length of 0 selects END, and a positive length takes that many characters of end_word. A
  // negative length, or a positive one with a null pointer, means the parse has no end word.
  const bool has_end_word = end_length == 0 || (end_length > 0 && end_word);
  if (end_length == 0) end = kDefaultEndWord;
  if (end_length > 0 && end_word) end = std::string_view(end_word, static_cast<size_t>(end_length));

  SemanticContext context{control, user, object, nullptr, plain};
  if (object && failed(prepare_object(&context, publish))) {
    control->state = parse_state::stop;
    return;
  }
  {
    // The inner scope makes the destructor run before the array is deleted, so the descriptor has
    // its earlier semantic_context back by then.
    ParseRun run(t, descriptor, control, &context);
    run.begin(token_function, options, option_count, flags, equals_token);
    parse_statements(t, descriptor, control, run.outer() != nullptr, end, has_end_word);
  }
  if (context.array) host_delete(context.array);
}

Status yolsem(parse_grammar* descriptor, const Token* token, const ActionRecord* action) {
  auto* context = descriptor ? static_cast<SemanticContext*>(descriptor->semantic_context) : nullptr;
  if (!context) return 0;
  if (context->object) {
    auto value = [](const void* p) {
      AttributeItem it = item_of(attr::positional, ty::v64);
      it.v.i64 = static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
      return it;
    };
    // The method receives these six items by position, so their order is a contract with every
    // class that implements it. Its status is not passed on: with an object the answer is 0.
    AttributeItem items[] = {
        value(descriptor),          value(token),           value(action), item_obj(attr::positional, context->array),
        item_ptr(attr::positional, context->user), value(context->control)};
    send(context->object, sel::semantics, std::span(items, 6));
    return 0;
  }
  return context->plain ? context->plain(descriptor, token, action) : 0;
}
