// The reading of an event's own section, after the template part: its
// version, its start and finish lists, each command with its operand, its
// arguments and its condition (layout in yol/include/event_records.h).
//
// The stream is not trusted: every count is checked against the bytes left
// and against the list it announces, every number against its range, and
// every text index against the string table. A stream that breaks one of
// them answers 0x80122018 and leaves the event marked damaged; the tagset
// that holds it names both in its message.
#include <cstring>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/events/event_internal.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "hostcm/tagged_stream.h"
#include "yol/include/string_tables.h"
#include "yol/include/tagset_vocabulary.h"
#include "yol/include/yol_services.h"

namespace {
// A stream without a version tag is of the current version; streams below
// version 2 name style attributes by id and keep conditions in a short form.
constexpr int64_t kVersionUnstated = 3;
constexpr int64_t kFirstFullVersion = 2;
// The fewest bytes a command and an argument take in the stream.
constexpr int64_t kSmallestCommand = 6;
constexpr int64_t kSmallestArgument = 6;

struct EventReader {
  Object* self;
  EventData* d;
  Pool* pool;
  TaggedCursor* cursor;
  StringTable* table;
  int64_t version = kVersionUnstated;
  EventList* list = nullptr;   // the list being read
  EventCommand* block = nullptr;  // its records
  EventCommand* current = nullptr;
  EventCondition* condition = nullptr;  // the last tag was its 120
  int32_t pending = -1;  // arguments announced and not yet read
};

Status damaged() { return st::stream_unreadable; }

Status read_text(EventReader& r, StringHandle* handle) {
  int16_t index = 0;
  if (Status s = r.cursor->read_i16(&index); s != 0) return s;
  return failed(yolv::yolrstr(r.table, handle, index)) ? damaged() : 0;
}

// ---- 440 and 458 ----
// The list being read has all the commands it announced.
bool list_filled(const EventReader& r) {
  const int64_t used = r.current ? (r.current - r.block) + 1 : 0;
  return !r.list || used == r.list->count;
}

Status read_list_head(EventReader& r, EventList* list) {
  int32_t count = 0, given = 0;
  Status s = r.cursor->read_i32(&count);
  if (s == 0) s = r.cursor->read_i32(&given);
  if (s != 0) return s;
  if (!list_filled(r) || r.pending > 0 || list->count != 0 || list->given != 0) return damaged();
  if (count < 0 || count * kSmallestCommand > r.cursor->remaining()) return damaged();
  list->count = count;
  list->given = given != 0;
  r.list = list;
  r.current = nullptr;
  r.condition = nullptr;
  r.block = nullptr;
  if (count == 0) return 0;
  r.block = static_cast<EventCommand*>(pool_alloc(r.pool, int64_t{count} * static_cast<int64_t>(sizeof(EventCommand))));
  return r.block ? 0 : st::out_of_memory;
}

// ---- 1603 ----
Status read_command(EventReader& r) {
  if (!r.list || !r.block || r.pending > 0) return damaged();
  const int64_t used = r.current ? (r.current - r.block) + 1 : 0;
  if (used >= r.list->count) return damaged();  // more commands than announced
  EventCommand* c = r.block + used;
  if (Status s = r.cursor->read_i32(&c->type); s != 0) return s;
  if (c->type < 0 || c->type > kLastCommandType) return damaged();
  if (c->type == evcmd::eval) {
    if (Status s = yolv::yolrw(&c->expression, r.pool, r.cursor, r.table, 1); failed(s)) return damaged();
  }
  if (r.current) r.current->next = c;
  else r.list->first = c;
  r.list->last = c;
  r.current = c;
  r.condition = nullptr;
  r.pending = -1;
  return 0;
}

// ---- 543, 387, 3226, 505 ----
Status read_operand(EventReader& r, int16_t tag) {
  EventCommand* c = r.current;
  if (!c || r.condition) return damaged();
  int32_t value = 0;
  switch (tag) {
    case tag::event_name: {
      Status s = read_text(r, &c->name);
      if (s == 0) s = r.cursor->read_i32(&value);
      c->phase = static_cast<uint8_t>(value == 1 || value == 2 ? value : 0);
      return s;
    }
    case tag::event_dovars: {
      Status s = r.cursor->read_i32(&c->variable_set);
      return s != 0 ? s : read_text(r, &c->name);
    }
    case tag::event_putvars:
      if (Status s = r.cursor->read_i32(&c->variable_set); s != 0) return s;
      [[fallthrough]];
    default: {  // tag::event_count
      if (Status s = r.cursor->read_i32(&value); s != 0) return s;
      if (value < 0 || value > INT16_MAX || value * kSmallestArgument > r.cursor->remaining()) return damaged();
      c->count = static_cast<int16_t>(value);
      r.pending = value;
      return 0;
    }
  }
}

// ---- One argument of a 2689 group ----
int32_t version_one_slot(int32_t id) {
  const int32_t slot = id > 0 ? gen_fast_path(id) : 0;
  return slot > 0 ? slot : kUnknownSlot;
}

bool unknown_number(int32_t n) { return n == kUnknownSlot || n == -1; }

Status read_argument(EventReader& r, EventArgument* a, int32_t command_type) {
  int16_t index = 0;
  Status s = r.cursor->read_i32(&a->kind);
  if (s == 0) s = r.cursor->read_i16(&index);
  if (s != 0) return s;
  if (a->kind < 0 || a->kind > kLastArgumentKind) return damaged();
  if (failed(yolv::yolrstr(r.table, &a->text, index))) return damaged();
  switch (a->kind) {
    case evarg::style_attribute:
      if ((s = r.cursor->read_i32(&a->value)) != 0) return s;
      if (r.version < kFirstFullVersion) a->value = version_one_slot(a->value);
      return (a->value >= 1 && a->value <= kLastStyleSlot) || unknown_number(a->value) ? 0 : damaged();
    case evarg::event_variable:
      if ((s = r.cursor->read_i32(&a->value)) != 0) return s;
      return (a->value >= 0 && a->value < kTagsetVariableCount) || unknown_number(a->value) ? 0 : damaged();
    case evarg::call:
      if ((s = r.cursor->read_i32(&a->value)) != 0) return s;
      if (a->value < 0) return damaged();
      event_bind_function(r.self, a, command_type);
      return 0;
    default:
      return 0;
  }
}

// ---- 2689 ----
Status read_arguments(EventReader& r) {
  if (!r.current || r.pending < 0) return damaged();
  const int32_t count = r.pending;
  r.pending = -1;
  if (count == 0) return 0;
  if (count * kSmallestArgument > r.cursor->remaining()) return damaged();
  auto* nodes = static_cast<EventArgument*>(pool_alloc(r.pool, int64_t{count} * static_cast<int64_t>(sizeof(EventArgument))));
  if (!nodes) return st::out_of_memory;
  for (int32_t i = 0; i < count; ++i) {
    if (i + 1 < count) nodes[i].next = &nodes[i + 1];
    if (Status s = read_argument(r, &nodes[i], r.current->type); s != 0) return s;
  }
  EventArgument** first = r.condition ? &r.condition->first : &r.current->first;
  EventArgument** last = r.condition ? &r.condition->last : &r.current->last;
  *first = nodes;
  *last = &nodes[count - 1];
  return 0;
}

// ---- 120 ----
bool known_function(int32_t f) { return f == 0 || f == 1 || (f >= evarg::cmp && f <= evarg::contains); }

Status read_condition(EventReader& r) {
  if (!r.current || r.current->condition || r.pending > 0) return damaged();
  auto* c = static_cast<EventCondition*>(pool_alloc(r.pool, sizeof(EventCondition)));
  if (!c) return st::out_of_memory;
  r.current->condition = c;
  Status s = r.cursor->read_i32(&c->type);
  if (s == 0) s = r.cursor->read_i32(&c->negated);
  if (s == 0) s = r.cursor->read_i32(&c->count);
  if (s != 0) return s;
  if (r.version >= kFirstFullVersion) {
    if ((s = r.cursor->read_i32(&c->function)) != 0) return s;
    if (c->function == 0 && failed(yolv::yolrw(&c->tree, r.pool, r.cursor, r.table, 1))) return damaged();
  } else {
    // The short form: the stored type k is the function 20 + k of an IF.
    c->function = 20 + c->type;
    c->type = evcond::if_;
  }
  if (c->type < evcond::plain || c->type > evcond::while_ || !known_function(c->function)) return damaged();
  if (c->count < 0 || c->count > INT16_MAX || c->count * kSmallestArgument > r.cursor->remaining()) return damaged();
  r.condition = c;
  r.pending = c->count;
  return 0;
}

Status read_tag(EventReader& r, int16_t tag) {
  switch (tag) {
    case tag::version:
      return r.cursor->read_i64(&r.version);
    case tag::event_start:
      return read_list_head(r, &r.d->start);
    case tag::event_finish:
      return read_list_head(r, &r.d->finish);
    case tag::event_command:
      return read_command(r);
    case tag::event_name:
    case tag::event_dovars:
    case tag::event_putvars:
    case tag::event_count:
      return read_operand(r, tag);
    case tag::event_plain:
      return r.current && !r.condition ? 0 : damaged();
    case tag::event_arguments:
      return read_arguments(r);
    case tag::event_condition:
      return read_condition(r);
    default:
      return damaged();
  }
}

Status read_section(EventReader& r) {
  if (!r.cursor->enter_object(tagged::kMaxDepth)) return damaged();
  Status s = 0;
  for (;;) {
    int16_t tag = 0;
    if ((s = r.cursor->read_i16(&tag)) != 0) break;
    if (tag == tag::end) {
      s = r.pending > 0 || !list_filled(r) ? damaged() : 0;
      break;
    }
    if ((s = read_tag(r, tag)) != 0) break;
  }
  r.cursor->leave_object();
  return s;
}

// A half-read event keeps no commands: its records stay in its pool, which
// goes with it.
void forget_commands(EventData* d) {
  d->start = EventList{};
  d->finish = EventList{};
}
}  // namespace

Status event_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || !items || !items[0].v.ptr || !items[1].v.ptr) return st::bad_item;
  Status s = wobmth(self, context->parent, sel::restore_yourself, count, items);
  if (s != 0) return tagged_read_result(s);
  EventData* d = event_data(self);
  forget_commands(d);
  EventReader r{self, d, self->pool, static_cast<TaggedCursor*>(items[0].v.ptr),
                static_cast<StringTable*>(items[1].v.ptr)};
  s = read_section(r);
  if (s == 0) return 0;
  forget_commands(d);
  d->damaged = 1;
  if (s != st::out_of_memory) return st::stream_unreadable;  // the tagset names the damage
  xprrlog(0, s);
  return st::reported;
}
