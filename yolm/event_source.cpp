// TEMPLATE.EVENT, listing side: `source` (1810) lists the start and finish
// commands of an event as the statements that compile back to them, then the
// base listing; `print_cmd` (3759) writes one command as a line of text (the
// tagset run time shows it when it traces commands). Both go through
// `source_cmd`, which turns one command back into its words.
#include <string>

#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/source_codes.h"
#include "yol/include/template_element.h"
#include "yolm/class_compile.h"
#include "yolm/event_compile.h"
#include "yolm/quvyolm.h"
#include "yolm/source_words.h"

namespace yolm {
namespace {

// Indexed by a condition's type. condition() turns a type outside 1 to 6 into 1 before it looks
// here, so entry 0 only keeps the numbering in step.
constexpr std::string_view kConditionWords[] = {"/", "/", "/when", "/if", "/where", "/breakif", "/while"};
// Indexed by a command's variable_set. head() reads it for values above 0 and below
// evset::variable, so each of those values needs an entry.
constexpr std::string_view kVariableSets[] = {"", "event", "mem", "style", "dynamic", "stream"};

std::string_view condition_function_word(int32_t kind) {
  switch (kind) {
    case evarg::cmp: return "cmp(";
    case evarg::any: return "any(";
    case evarg::exists: return "exists(";
    case evarg::contains: return "contains(";
    default: return {};
  }
}

// Walks one command and sends its words and layout codes to the writer. The first nonzero answer
// stays in s and stops all later output, so the methods call each other without testing a status
// and the caller looks at s once at the end.
struct EventLister {
  Object* self;
  EventWords& out;
  Status s = 0;

  void word(std::string_view text) {
    if (s == 0) s = out.word(text);
  }
  void code(int32_t layout) {
    if (s == 0) s = out.code(layout);
  }
  // The join code has to come before the word: it takes away the blank that would otherwise stand
  // in front of it.
  void joined(std::string_view text) {
    code(srcctl::join);
    word(text);
  }
  std::string text(StringHandle h) const { return handle_text(self, h); }

  // One argument; answers whether the next one is joined to it.
  bool argument(const EventArgument& a) {
    const std::string t = text(a.text);
    switch (a.kind) {
      case evarg::line_end: word("NL"); return false;
      case evarg::quoted: word(quote_text(t, Quote::single_quoted)); return false;
      case evarg::at_name: word("@"); joined(t); return false;
      case evarg::memory: word("$"); joined(t); return false;
      // Answers true so that the index follows the bracket directly. A name x with index 3 goes
      // out as "$", join, "x", join, "[", join, "3", join, "]", which reads $x[3].
      case evarg::indexed:
        word("$");
        joined(t);
        joined("[");
        return true;
      case evarg::close_bracket: joined("]"); return false;
      case evarg::stream: word("$$"); joined(t); return false;
      // For a call without arguments the join after "(" and the one before ")" come in a row.
      // TextWords only sets a flag for them, so the text is still f().
      case evarg::call:
        word(t);
        joined("(");
        return true;
      case evarg::call_end:
      case evarg::function_end: joined(")"); return false;
      // Joined to the item before it but not to the one after it, giving "a, b".
      case evarg::comma: joined(","); return false;
      case evarg::cmp:
      case evarg::any:
      case evarg::exists:
      case evarg::contains: word(condition_function_word(a.kind)); return true;
      default: word(t); return false;
    }
  }
  // Each argument decides about the gap behind it, so the answer is carried into the next round. A
  // true from the last argument has no effect.
  void arguments(const EventArgument* a) {
    bool join = false;
    for (; a && s == 0; a = a->next) {
      if (join) code(srcctl::join);
      join = argument(*a);
    }
  }

  // The command word and its layout codes.
  void head(const EventCommand& c) {
    // The position is the command type's number. The empty entries hold the later words in place,
    // so a word can't be added or removed in the middle.
    static constexpr std::string_view kPlain[] = {"put", "putq", "", "block", "unblock", "break", "ndent", "xdent",
                                                  "putl", "set", "unset", "", "close", "putstream", "delstream",
                                                  "flush", "", "putlog", "eval"};
    switch (c.type) {
      case evcmd::trigger: code(srcctl::end_line); word("trigger"); word(text(c.name)); break;
      case evcmd::block:
      case evcmd::unblock: word(kPlain[c.type]); word(text(c.name)); break;
      case evcmd::open: code(srcctl::end_line); word("open"); break;
      case evcmd::putvars:
      case evcmd::dovars:
        word(c.type == evcmd::putvars ? "putvars" : "dovars");
        code(srcctl::indent);
        // The range test keeps the lookup inside the table. A dovars without such a set lists its
        // first argument as the variable instead.
        if (c.variable_set > 0 && c.variable_set < evset::variable) word(kVariableSets[c.variable_set]);
        else if (c.type == evcmd::dovars && c.first) argument(*c.first);
        if (c.type == evcmd::dovars) word(text(c.name));
        // Leaves before the indent at the end of head(), because this case has already sent its
        // own ahead of the set name. A second one would not be matched by the single outdent in
        // list_commands().
        return;
      // Sends two indents in all, here and at the end of head(), against one outdent in
      // list_commands(), so the body stays one level deeper. An else comes out even, and done ends
      // one level back.
      case evcmd::do_: code(srcctl::end_line); word("do"); code(srcctl::indent); break;
      case evcmd::else_:
        code(srcctl::end_line);
        code(srcctl::outdent);
        word("else");
        code(srcctl::indent);
        break;
      case evcmd::done: code(srcctl::outdent); word("done"); break;
      case evcmd::iterate:
      case evcmd::next:
        word(c.type == evcmd::iterate ? "iterate" : "next");
        word("$");
        joined(text(c.name));
        break;
      case evcmd::stop: word("stop"); break;
      case evcmd::continue_: word("continue"); break;
      default:
        // A type outside the table gives no word and no failure; the rest of the command is still
        // listed.
        if (c.type >= 0 && c.type < static_cast<int32_t>(std::size(kPlain))) word(kPlain[c.type]);
        break;
    }
    // Continuation lines of a statement are set in by this. list_commands() takes it back after
    // the end of the statement.
    code(srcctl::indent);
  }

  // An EVAL reads a bare "/" as division: its plain condition, which runs as
  // /if does, lists as /if.
  void condition(const EventCommand& c, const EventCondition& k) {
    int32_t type = k.type >= 1 && k.type <= 6 ? k.type : 1;
    if (type == evcond::plain && c.type == evcmd::eval) type = evcond::if_;
    word(kConditionWords[type]);
    if (k.negated) {
      word("^");
      code(srcctl::join);
    }
    // When the function is the condition's first argument, argument() writes its word from that
    // node, so the list goes out as it stands. Writing the word here as well would double it.
    const bool own_node = k.first && k.first->kind == k.function;
    if (k.function < evarg::cmp || own_node) {
      arguments(k.first);
      return;
    }
    // Nodes without the function's own: its word, the nodes separated by commas, ")".
    word(condition_function_word(k.function));
    // The first node is joined to the opening word and each later one follows a joined comma:
    // nodes a and b under any give "any(a, b)".
    bool first = true;
    for (const EventArgument* a = k.first; a && s == 0; a = a->next) {
      if (!first) joined(",");
      if (first) code(srcctl::join);
      first = false;
      argument(*a);
    }
    joined(")");
  }

  void command(const EventCommand& c) {
    head(c);
    // For these types head() has already written the name, or the variable of a dovars, so their
    // argument list is not listed again.
    const bool named = c.type == evcmd::trigger || c.type == evcmd::block || c.type == evcmd::unblock ||
                       c.type == evcmd::dovars || c.type == evcmd::iterate || c.type == evcmd::next;
    if (!named) arguments(c.first);
    // Phase 0 means that none was given and lists nothing; 1 is start and other values list as
    // finish.
    if (c.type == evcmd::trigger && c.phase) word(c.phase == 1 ? "start" : "finish");
    if (c.condition) condition(c, *c.condition);
  }
};

// Passes words and codes straight on to a source listing. It holds only a reference, so the writer
// must outlive it.
class SourceWords : public EventWords {
 public:
  explicit SourceWords(SourceWriter& w) : w_(w) {}
  Status word(std::string_view text) override { return w_.word(text); }
  Status code(int32_t layout) override { return w_.code(layout); }

 private:
  SourceWriter& w_;
};

// Words joined by single blanks; no blank after a join code.
class TextWords : public EventWords {
 public:
  // A join holds for one word only: "$", join, "x", "y" becomes "$x y".
  Status word(std::string_view text) override {
    if (!text_.empty() && !join_) text_ += ' ';
    text_ += text;
    join_ = false;
    return 0;
  }
  Status code(int32_t layout) override {
    // Line ends and indents are dropped, which keeps the command on one line.
    if (layout == srcctl::join) join_ = true;
    return 0;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  bool join_ = false;
};

void list_commands(EventLister& l, const EventList& list, bool other_list) {
  int32_t n = 0;
  for (const EventCommand* c = list.first; c && l.s == 0; c = c->next, ++n) {
    l.command(*c);
    l.code(srcctl::end_statement);
    // Undoes the indent from head(). It must follow the end of the statement, or the last line of
    // the statement would already move back.
    l.code(srcctl::outdent);
    if (c->type == evcmd::done) l.code(srcctl::end_line);
    // With both lists filled, the commands after the first are set in one level; event_source()
    // sends the matching outdent after each list.
    if (n == 0 && other_list) l.code(srcctl::indent);
  }
}

Status event_source(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 3 || !items[0].v.obj) return st::bad_item;
  // The heading belongs to the parent class alone, so the request goes on unchanged and no event
  // statements are listed for it.
  if (item_int(items[2]) == srcpart::heading) return wobmth(self, context->parent, sel::source, count, items);
  const EventData* d = event_data(self, context);
  SourceWriter writer(items[0].v.obj);
  SourceWords words(writer);
  EventLister l{self, words};
  const bool both = d->start.first && d->finish.first;
  // Tests given, not first: a start list that was named but left empty keeps its label, while
  // commands read before any list was named are listed without one.
  if (d->start.given) {
    l.word("start:");
    l.code(srcctl::end_line);
  }
  list_commands(l, d->start, both);
  if (d->start.first) l.code(srcctl::outdent);
  if (d->finish.given) {
    l.code(srcctl::end_line);
    l.word("finish:");
    l.code(srcctl::end_line);
  }
  list_commands(l, d->finish, both);
  if (both) l.code(srcctl::outdent);
  // A failed listing ends here, before the base statements are added.
  if (l.s) return l.s;
  return parent_source(self, context, count, items, {});
}

// 3759: {the command (type 7)}, {a generated string (type 7)}.
Status print_cmd(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || !items[1].v.ptr) return st::bad_item;
  TextWords words;
  Status s = source_cmd(self, static_cast<const EventCommand*>(items[0].v.ptr), words);
  // A null command yields no words and status 0, so the caller's string is left as it was.
  if (failed(s) || words.text().empty()) return s;
  return append_gen_string(nullptr, self->pool, static_cast<GenString*>(items[1].v.ptr), words.text().data(),
                           size32(words.text().size()), kNoSplit, genflag::verbatim);
}

}  // namespace

// Ends neither the statement nor its indent; a caller that lists several commands does both, as
// list_commands() does.
Status source_cmd(Object* self, const EventCommand* command, EventWords& out) {
  if (!command) return 0;
  EventLister l{self, out};
  l.command(*command);
  return l.s;
}

}  // namespace yolm

Status yolevt2l_source(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::source, yolm::event_source, Bind::instance},
      {sel::print_cmd, yolm::print_cmd, Bind::instance},
  };
  bind_methods(request, kMethods);
  return 0;
}
