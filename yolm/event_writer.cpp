// TEMPLATE.EVENT, writing side: after the base section, the event section
// (layout in yol/include/event_records.h): the start list, then the finish
// list, each command with its arguments and its condition.
#include "hostcm/member_sink.h"
#include "yol/include/event_records.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"
#include "yolm/writer_support.h"

namespace {
using yolm::PersistTarget;

constexpr int64_t kEventVersion = 2;

// The records of one event; the first failure stops every later write.
struct EventWriter {
  Object* self;
  const PersistTarget& t;
  MemberWriter out{t.member};
  Status s = 0;

  int16_t index(StringHandle h) {
    int16_t i = -1;
    // A null handle is written as -1. If the table refuses the string, s is set before the
    // enclosing i16() runs, so that write is skipped and no false index goes out.
    if (s == 0 && h && failed(yolv::yolsstr(t.table, h, &i, 0))) s = st::stream_not_written;
    return i;
  }
  void tag(int16_t value) {
    if (s == 0) s = out.tag(value);
  }
  void i16(int32_t value) {
    // The values passed here come from index(), already 16 bits wide, so the cast loses nothing.
    if (s == 0) s = out.i16(static_cast<int16_t>(value));
  }
  void i32(int32_t value) {
    if (s == 0) s = out.i32(value);
  }
  void tree(const ExprNode* tree) {
    if (s == 0) s = written(yolv::yolsw(tree, self->pool, t.member, t.table, 1));
  }
};

// dovars has a name too but is absent here, because its record pairs the name with a variable set
// instead of a phase.
bool has_name(int32_t type) {
  return type == evcmd::trigger || type == evcmd::block || type == evcmd::unblock || type == evcmd::iterate ||
         type == evcmd::next;
}
// For these types only a tag is written; a condition can still follow it.
bool has_no_operands(int32_t type) {
  switch (type) {
    case evcmd::break_:
    case evcmd::ndent:
    case evcmd::xdent:
    case evcmd::close:
    case evcmd::flush:
    case evcmd::do_:
    case evcmd::else_:
    case evcmd::done:
    case evcmd::stop:
    case evcmd::continue_: return true;
    default: return false;
  }
}

// The tag goes out even for an empty list. There is no end mark: the count that the caller writes
// beforehand tells how many arguments follow.
void write_arguments(EventWriter& w, const EventArgument* a) {
  w.tag(tag::event_arguments);
  for (; a && w.s == 0; a = a->next) {
    w.i32(a->kind);
    w.i16(w.index(a->text));
    // The extra field depends on the kind, so a reader must test the kind first. For f(a, b) the
    // call's record ends in 2: the first item makes the count 1 and the comma raises it.
    if (a->kind == evarg::style_attribute || a->kind == evarg::event_variable) w.i32(a->value);
    else if (a->kind == evarg::call) w.i32(a->call_count ? *a->call_count : 0);
  }
}

void write_operands(EventWriter& w, const EventCommand& c) {
  if (has_name(c.type)) {
    w.tag(tag::event_name);
    w.i16(w.index(c.name));
    w.i32(c.phase);
  } else if (has_no_operands(c.type)) {
    w.tag(tag::event_plain);
  } else if (c.type == evcmd::dovars) {
    w.tag(tag::event_dovars);
    w.i32(c.variable_set);
    w.i16(w.index(c.name));
  } else {
    // An EVAL's tree precedes the count tag, so its place in the record differs from that of a
    // condition's tree.
    if (c.type == evcmd::eval) w.tree(c.expression);
    if (c.type == evcmd::putvars) {
      w.tag(tag::event_putvars);
      w.i32(c.variable_set);
    } else {
      w.tag(tag::event_count);
    }
    // append_argument() raises this count with each node it links, so it matches the list written
    // next.
    w.i32(c.count);
    write_arguments(w, c.first);
  }
}

void write_condition(EventWriter& w, const EventCondition* k) {
  // A condition with neither function nor tree, as after text that did not compile, is left out
  // whole, and the command is written without one.
  if (!k || (k->function == 0 && !k->tree)) return;
  w.tag(tag::event_condition);
  w.i32(k->type);
  w.i32(k->negated);
  w.i32(k->count);
  w.i32(k->function);
  // A condition with a function is stored by its number and arguments, even when a tree was
  // compiled for it.
  if (k->function == 0) w.tree(k->tree);
  write_arguments(w, k->first);
}

// Count and given flag are written for an empty list too, so both sections are present in each
// event.
void write_event_list(EventWriter& w, int16_t tag, const EventList& list) {
  w.tag(tag);
  w.i32(list.count);
  w.i32(list.given);
  for (const EventCommand* c = list.first; c && w.s == 0; c = c->next) {
    w.tag(tag::event_command);
    w.i32(c->type);
    write_operands(w, *c);
    write_condition(w, c->condition);
  }
}

Status write_events(Object* self, ClassRecord* context, const PersistTarget& target) {
  const EventData* d = event_data(self, context);
  EventWriter w{self, target};
  write_event_list(w, tag::event_start, d->start);
  write_event_list(w, tag::event_finish, d->finish);
  return w.s;
}

// 183: the base section, then the event's.
Status event_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return yolm::persist_level(self, context, count, items, write_events, kEventVersion);
}
}  // namespace

Status yolevt2l(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::persist_yourself, event_persist, Bind::instance},
  };
  bind_methods(request, kMethods);
  // Adds the parse and semantics methods; its answer is 0 in every case, so only the status of the
  // last call is returned.
  yolevt2l_compile(request);
  return yolevt2l_source(request);
}
