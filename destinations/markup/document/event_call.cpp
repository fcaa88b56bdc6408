#include "destinations/markup/document/event_call.h"

#include <array>
#include <list>
#include <string>
#include <utility>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/markup/document/event_end.h"
#include "host/core/ids.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "yol/include/event_template.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kStackFull = 523;
constexpr int32_t kStackEmpty = 524;
constexpr int32_t kDefaultFile = 8;


// The text variables cleaned before the statements run, in this order. User
// texts (titles, captions, descriptions, attribute values, prefixes and
// suffixes) are cleaned like labels, so a tagset's MAP escapes what they
// hold; names, paths and numbers reach the tagset as they stand.
constexpr int32_t kCleaned[] = {tv::label,   tv::clabel,   tv::value,   tv::text,      tv::start,
                                tv::end,     tv::summary,  tv::long_desc, tv::name,    tv::title,
                                tv::caption, tv::alt_desc, tv::abbrev,  tv::acronym,   tv::attr_value,
                                tv::prefix,  tv::suffix};

// Where each variable stands in kCleaned, or -1.
constexpr std::array<int8_t, kTagsetVariableCount> kCleanedIndex = [] {
  std::array<int8_t, kTagsetVariableCount> index{};
  index.fill(-1);
  for (size_t i = 0; i < std::size(kCleaned); ++i) index[static_cast<size_t>(kCleaned[i])] = static_cast<int8_t>(i);
  return index;
}();

struct Pending {
  bool split = false;
  int32_t split_width = 0;
};

// What the items of one call asked for.
struct CallItems {
  bool finish = false;
  bool empty = false;
  bool current_style = false;
  bool style_array = false;
  bool clear_links = false;
  bool own_style_only = false;
  int32_t stack_handling = -1;
  std::string_view style;
  Object* style_object = nullptr;
  const AttributeItem* style_items = nullptr;
  Object* dynamic = nullptr;
  void* resolver = nullptr;
  void* resolver_data = nullptr;
  int32_t width = -1;
  int32_t print_directives = 0;
  std::vector<AttributeItem> extra;
  // By place in kCleaned: the variables an item set while cleaning was on.
  Pending clean[std::size(kCleaned)]{};
  bool to_clean[std::size(kCleaned)]{};
  bool any_to_clean = false;
};

bool is_text(const AttributeItem& it) { return it.type == ty::text; }
int32_t int_of(const AttributeItem& it) { return it.type == ty::i32 ? it.v.i32 : static_cast<int32_t>(it.v.i64); }

// Step "find the event": *name is the name the event runs under.
Object* find_event(EventCallHost& host, EventCallState& state, const AttributeItem& first, std::string* name) {
  switch (first.type) {
    case ty::i32: {
      std::string_view entry;
      if (!state.table) return nullptr;
      // A bound number needs no look-up (a table's cells send theirs every cell).
      if (Object* bound = state.table->found(first.v.i32, &entry)) {
        name->assign(entry);
        return bound;
      }
      Object* e = state.table->find(
          first.v.i32, [&](std::string_view n) { return host.tagset_event(n); }, host.default_event(), &entry);
      *name = entry;
      return e;
    }
    case ty::object:
      if (first.v.obj) *name = host.event_name(first.v.obj);
      return first.v.obj;
    case ty::pointer: {
      const auto* command = static_cast<const EventCommand*>(first.v.ptr);
      if (!command) return nullptr;
      *name = host.handle_text(command->name);
      return command->target;
    }
    case ty::text:
    case ty::handle: {
      *name = first.type == ty::text ? std::string(first.text_view()) : host.handle_text(first.v.ptr);
      const void* tagset = host.tagset_identity();
      Object* e = tagset ? state.named.find(tagset, *name, [&](std::string_view n) { return host.tagset_event(n); })
                         : host.tagset_event(*name);
      return e ? e : host.default_event();
    }
    default: return nullptr;
  }
}

// The items that steer the call instead of setting a variable of the event.
constexpr int16_t kSteering[] = {attr::style, attr::event_split_width, attr::column_width,
                                 attr::value_byte_length, attr::print_directives, attr::event_clean_off,
                                 attr::finish, attr::empty, attr::event_current_style,
                                 attr::event_style_array, attr::event_clear_links, attr::event_own_style_only,
                                 attr::event_stack_handling, attr::url, attr::event_target,
                                 attr::event_dynamic_values, attr::event_resolver, attr::event_resolver_data,
                                 attr::event_file, attr::event_options, kContinueList};
// As bits by id: every item of every call is tested.
constexpr size_t kIdWords = (size_t{INT16_MAX} + 1) / 64;
constexpr std::array<uint64_t, kIdWords> kSteeringBits = [] {
  std::array<uint64_t, kIdWords> bits{};
  for (const int16_t id : kSteering) {
    const auto at = static_cast<size_t>(id);
    bits[at / 64] |= uint64_t{1} << (at % 64);
  }
  return bits;
}();

bool steers_call(int16_t id) {
  const auto at = static_cast<size_t>(id);
  return id >= 0 && ((kSteeringBits[at / 64] >> (at % 64)) & 1) != 0;
}

// What a steering item asks of the call; `cleaning` and `pending` carry
// over to the items after it.
void steer(AttributeItem& it, VariableSlots& slots, CallItems& c, bool& cleaning, Pending& pending) {
  switch (it.id) {
    case attr::style:
      if (is_text(it)) c.style = it.text_view();
      else if (it.type == ty::object) c.style_object = it.v.obj;
      return;
    case attr::event_split_width: pending = {true, int_of(it)}; return;
    case attr::column_width:
    case attr::value_byte_length:
      slots.apply(it);
      if (int_of(it) != -1) c.width = int_of(it);
      return;
    case attr::print_directives: c.print_directives = int_of(it); return;
    case attr::event_clean_off: cleaning = int_of(it) == 0; return;
    case attr::finish: c.finish = int_of(it) != 0; return;
    case attr::empty: c.empty = int_of(it) == 1; return;
    case attr::event_current_style: c.current_style = int_of(it) != 0; return;
    case attr::event_style_array:
      c.style_array = c.current_style = it.v.ptr != nullptr;
      c.style_items = static_cast<const AttributeItem*>(it.v.ptr);
      return;
    case attr::event_clear_links: c.clear_links = int_of(it) != 0; return;
    case attr::event_own_style_only: c.own_style_only = int_of(it) != 0; return;
    case attr::event_stack_handling: c.stack_handling = int_of(it); return;
    case attr::url:
    case attr::event_target: c.extra.push_back(it); return;
    case attr::event_dynamic_values: c.dynamic = it.type == ty::object ? it.v.obj : nullptr; return;
    case attr::event_resolver: c.resolver = it.v.ptr; return;
    case attr::event_resolver_data: c.resolver_data = it.v.ptr; return;
    default: return;  // the file, the options and the continuation steer nothing here
  }
}

// Step "apply the items".
// A variable the event's statements cannot read is not filled.
void apply_items(int32_t count, AttributeItem* items, VariableSlots& slots, CallItems& c, const VariablesRead* reads) {
  bool cleaning = false;
  Pending pending;
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    if (steers_call(it.id)) {
      steer(it, slots, c, cleaning, pending);
      return;
    }
    const ItemVariable* v = VariableSlots::map_of(it.id);
    if (!v) {
      c.extra.push_back(it);
      return;
    }
    if (reads && !reads->has(v->variable)) return;
    slots.apply(*v, it);
    if (const int8_t at = kCleanedIndex[static_cast<size_t>(v->variable)];
        at >= 0 && cleaning && is_text(it) && !it.text_view().empty()) {
      c.to_clean[at] = true;
      c.any_to_clean = true;
      c.clean[at] = pending;
    }
  });
}

// Whether an event's name is `lower` in any case (most names differ in length).
bool is_named(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (lower_char(name[i]) != lower[i]) return false;
  return true;
}

// Step "record": colcount, and the procedure's name.
Status record_values(EventCallHost& host, VariableSlots& slots, std::string_view name) {
  Status s = 0;
  if (slots.is_set(tv::colcount)) s = host.record(attr::recorded_colcount, slots.value(tv::colcount));
  if (!failed(s) && is_named(name, "proc") && slots.is_set(tv::name))
    s = host.record(attr::recorded_procedure, slots.value(tv::name));
  return s;
}

// Step "document values": what every event may read of its document, unless
// an item of the call set it: the file it writes, the recorded column count,
// procedure and output names, and the texts written for a line split and a
// no-break space. Only the variables the event reads are filled, each from
// its own place in `texts` (short texts there cost no allocation per call).
constexpr std::pair<int32_t, int16_t> kRecorded[] = {
    {tv::colcount, attr::recorded_colcount},       {tv::proc_name, attr::recorded_procedure},
    {tv::output_name, attr::recorded_output_name}, {tv::output_label, attr::recorded_output_label},
    {tv::split, attr::tagset_split},               {tv::space, attr::tagset_space}};
using RecordedTexts = std::array<std::string, std::size(kRecorded)>;

void document_values(EventCallHost& host, VariableSlots& slots, const VariablesRead& reads, RecordedTexts& texts) {
  static constexpr std::string_view kFiles[] = {"body", "contents", "pages", "frame", "stylesheet", "code", "data"};
  const int32_t kind = host.file_kind();
  if (reads.has(tv::dest_file) && kind >= 1 && kind <= static_cast<int32_t>(std::size(kFiles)))
    slots.set_text(tv::dest_file, kFiles[kind - 1]);
  for (size_t at = 0; at < std::size(kRecorded); ++at) {
    const auto& [variable, id] = kRecorded[at];
    if (!reads.has(variable) || slots.is_set(variable)) continue;
    texts[at] = host.recorded(id);
    if (!texts[at].empty()) slots.set_text(variable, texts[at]);
  }
}

// Whether the call is a finish (the last finish item wins), read before the
// variables are filled: a table's cell finishes mostly have nothing to run.
bool finish_of(int32_t count, AttributeItem* items) {
  bool finish = false;
  gen_each_item(
      count - 1, items + 1,
      [&](AttributeItem& it) {
        if (it.id == attr::finish) finish = int_of(it) != 0;
      },
      gen_id_sieve({attr::finish}));
  return finish;
}

bool nothing_to_run(const EventData* d, bool finish) { return finish ? d->finish.count == 0 : d->start.count == 0; }

bool is_blocked(const EventCallState& state, std::string_view name) {
  return !state.blocked.empty() && state.blocked.count(lower_case(name)) != 0;
}

// A call that runs nothing still records what record_values records, from
// the items that set those variables (control items set none).
Status record_only(EventCallHost& host, std::string_view name, int32_t count, AttributeItem* items) {
  VariableSlots slots;
  slots.begin(name);
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    const ItemVariable* v = VariableSlots::map_of(it.id);
    if (v && (v->variable == tv::colcount || v->variable == tv::name)) slots.apply(*v, it);
  });
  return record_values(host, slots, name);
}

// Pushes an entry; a full stack flushes and logs instead.
Status push_entry(EventCallHost& host, EventCallState& state, bool opened) {
  if (state.flags.push(opened)) return 0;
  const Status s = host.flush();
  xpmlog(kMessages, kStackFull);
  return s;
}

// Step "environment": pushes one entry for a start event.
Status open_environment(EventCallHost& host, EventCallState& state, Object* event, const CallItems& c,
                        bool* pushed) {
  if (c.style_array) {
    *pushed = true;
    return push_entry(host, state, false);
  }
  if (c.finish) return 0;
  const EventData* d = event_data(event);
  const std::string own = d->style ? host.handle_text(d->style) : std::string();
  EnvironmentStart e;
  e.style = own.empty() || (c.clear_links && !c.style.empty()) ? c.style : own;
  e.style_object = e.style.empty() ? c.style_object : nullptr;
  e.current_style = e.style.empty() && !e.style_object && c.current_style;
  e.style_flag = d->style_flag != 0;
  e.extra = &c.extra;
  const bool nothing = e.style.empty() && !e.style_object && !e.current_style && c.extra.empty();
  if ((c.own_style_only && own.empty()) || nothing) {
    *pushed = true;
    return push_entry(host, state, false);
  }
  Status s = host.env_start(e);
  if (failed(s)) return s;
  *pushed = true;
  return push_entry(host, state, true);
}


// Step "clean": the text variables an item set while cleaning was on.
Status clean_variables(EventCallHost& host, VariableSlots& slots, const CallItems& c, std::list<std::string>& kept) {
  if (!c.any_to_clean) return 0;
  bool first = true;
  for (size_t at = 0; at < std::size(kCleaned); ++at) {
    if (!c.to_clean[at]) continue;
    const int32_t v = kCleaned[at];
    CleanRequest how{c.clean[at].split, c.clean[at].split_width, c.width, c.print_directives, first};
    first = false;
    std::string out;
    if (Status s = host.clean(slots.value(v), how, &out); failed(s)) return s;
    kept.push_back(std::move(out));
    slots.set_text(v, kept.back());
  }
  return 0;
}

// Step "end": pops what the call pairs with, closing its environment.
Status end_call(EventCallHost& host, EventCallState& state, const EventCallEnd& end, Status s) {
  if (pops_at_end(end)) {
    bool opened = false;
    if (!state.flags.pop(&opened)) {
      const Status f = host.flush();
      xpmlog(kMessages, kStackEmpty);
      if (!failed(s)) s = f;
    } else if (opened) {
      Status w = host.write_pieces();
      if (!failed(w)) w = host.env_end();
      if (!failed(s)) s = w;
    }
  }
  const Status w = host.write_pieces();
  return failed(s) ? s : w;
}

Status run_lists(EventCallHost& host, EventCallState& state, Object* event, std::string_view name,
                 VariableSlots& slots, const CallItems& c, int32_t count, AttributeItem* items) {
  EventRun run{event, name, c.finish && !c.empty, &slots, state.flags.depth()};
  run.style_items = c.style_items;
  run.dynamic = c.dynamic;
  run.resolver = c.resolver;
  run.resolver_data = c.resolver_data;
  run.item_count = count;
  run.items = items;
  run.extra = &c.extra;
  Status s = host.run(run);
  if (failed(s) || !c.empty) return s;
  run.finish = true;
  return host.run(run);
}
}  // namespace

namespace {
// The call's extra items live in room the state lends and takes back.
struct ExtraLoan {
  ExtraLoan(EventCallState& state, std::vector<AttributeItem>& extra) : state(state), extra(extra) {
    extra = state.spare_extra.take();
  }
  ~ExtraLoan() { state.spare_extra.give(std::move(extra)); }
  ExtraLoan(const ExtraLoan&) = delete;
  ExtraLoan& operator=(const ExtraLoan&) = delete;
  EventCallState& state;
  std::vector<AttributeItem>& extra;
};

// A numbered event as find_event finds it. A bound number's name is read
// where the table keeps it (the questions a table's cells ask every cell
// copy nothing); `room` holds the name of one bound now.
Object* numbered_event(EventCallHost& host, EventCallState& state, int32_t number, std::string_view* name,
                       std::string* room) {
  if (state.table)
    if (Object* bound = state.table->found(number, name)) return bound;
  Object* e = find_event(host, state, item_i32(0, number), room);
  *name = *room;
  return e;
}
}  // namespace

VariablesRead event_reads(EventCallHost& host, EventCallState& state, int32_t number) {
  if (!host.runs_tagset_statements()) return VariablesRead::everything();
  std::string_view name;
  std::string room;
  Object* event = numbered_event(host, state, number, &name, &room);
  // A call that finds no event only records, from variables every set holds.
  return event ? state.reads.of(event) : variables_read_by(nullptr);
}

bool event_item_seen(int16_t id, const VariablesRead& reads) {
  if (steers_call(id)) return true;
  const ItemVariable* v = VariableSlots::map_of(id);
  return !v || reads.has(v->variable);
}

bool event_would_run(EventCallHost& host, EventCallState& state, int32_t number, bool finish) {
  std::string_view name;
  std::string room;
  Object* event = numbered_event(host, state, number, &name, &room);
  const EventData* d = event ? event_data(event) : nullptr;
  // Under the procedure's event name a call records the name it carries.
  if (d && !is_blocked(state, name) && !nothing_to_run(d, finish)) return true;
  return is_named(name, "proc");
}

bool event_has_list(EventCallHost& host, EventCallState& state, int32_t number, bool finish) {
  std::string_view name;
  std::string room;
  Object* event = numbered_event(host, state, number, &name, &room);
  return event && !nothing_to_run(event_data(event), finish);
}

Status event_out(EventCallHost& host, EventCallState& state, int32_t count, AttributeItem* items) {
  if (count < 1 || !items) return 0;
  // A table's events are found by number, their names read where the table keeps them.
  std::string room;
  std::string_view name;
  Object* event = items[0].type == ty::i32 ? numbered_event(host, state, items[0].v.i32, &name, &room)
                                           : find_event(host, state, items[0], &room);
  if (items[0].type != ty::i32) name = room;
  // A call that has nothing to run leaves the flag stack alone, also when
  // recording failed: its finish (or start) pairs with nothing.
  const EventData* d = event ? event_data(event) : nullptr;
  if (!d || is_blocked(state, name) || nothing_to_run(d, finish_of(count, items)))
    return record_only(host, name, count, items);
  VariableSlots slots;
  slots.begin(name);
  CallItems c;
  const ExtraLoan loan(state, c.extra);
  // Looked up once, and copied: a call made while this one runs may reuse
  // the keeper's entry.
  const VariablesRead reads = host.runs_tagset_statements() ? state.reads.of(event) : VariablesRead::everything();
  apply_items(count, items, slots, c, reads.all() ? nullptr : &reads);
  Status s = record_values(host, slots, name);
  EventCallEnd end;
  // An event of another file runs on that file's document, whose flag stack
  // pairs its start and finish; this document's stays as it is.
  if (!failed(s) && d->target_file != kDefaultFile && d->target_file != 0 && d->target_file != host.file_kind()) {
    bool handled = false;
    AttributeItem forward[2] = {item_obj(0, event), item_list(kContinueList, items, static_cast<uint16_t>(count))};
    return host.redirect(d->target_file, event, 2, forward, &handled);
  }
  end.finish = c.finish;
  end.empty_element = c.empty;
  end.current_style = c.current_style;
  end.stack_handling = c.stack_handling;
  end.has_start = d->start.count > 0;
  end.has_finish = d->finish.count > 0;
  std::list<std::string> kept;  // the texts the slots point to once cleaned or recorded
  RecordedTexts recorded;
  if (!failed(s)) {
    if (c.empty) slots.set_text(tv::empty, "1");
    slots.set_text(tv::state, c.finish ? "finish" : "start");
    s = open_environment(host, state, event, c, &end.pushed);
  }
  // A start that failed before it pushed pushes an entry that opened
  // nothing, so that its finish pops that entry and not an enclosing one.
  if (failed(s) && !c.finish && !end.pushed) {
    push_entry(host, state, false);
    end.pushed = true;
  }
  if (!failed(s)) s = clean_variables(host, slots, c, kept);
  if (!failed(s) && is_named(name, "output")) {
    if (slots.is_set(tv::name)) s = host.record(attr::recorded_output_name, slots.value(tv::name));
    if (!failed(s) && slots.is_set(tv::label)) s = host.record(attr::recorded_output_label, slots.value(tv::label));
    kept.push_back(host.recorded(attr::recorded_output_name));
    slots.set_text(tv::output_name, kept.back());
    kept.push_back(host.recorded(attr::recorded_output_label));
    slots.set_text(tv::output_label, kept.back());
  }
  if (!failed(s)) document_values(host, slots, reads, recorded);
  if (!failed(s)) s = run_lists(host, state, event, name, slots, c, count, items);
  return end_call(host, state, end, s);
}
