// One `event_out` call of a markup document: the event found from the first
// item, its variables filled from the items, the early returns, the style
// environment a start event opens (one entry on the document's flag stack)
// and the one its finish closes, the cleaning of the text variables, and the
// statements run through the document's runner. What the call needs of its
// document (the tagset's events, recording values, environments, cleaning,
// the output pieces, the adapter's other documents) it asks through
// EventCallHost, so that the document, a redirected document and the tests
// all run the same call.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/markup/document/event_table.h"
#include "destinations/markup/document/flag_stack.h"
#include "destinations/markup/document/named_events.h"
#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/document/variables_read.h"
#include "destinations/markup/interpreter/spare_vectors.h"
#include "host/core/attribute.h"
#include "host/core/status.h"

struct Object;
struct EventData;

// The style environment a start event opens: the style named (text), or a
// style object, or the document's current style; the event's flag; the
// items that are not the call's own (extra items).
struct EnvironmentStart {
  std::string_view style;
  Object* style_object = nullptr;
  bool current_style = false;
  bool style_flag = false;
  const std::vector<AttributeItem>* extra = nullptr;
};

// How a text variable is cleaned: split at a width (item 396 came before
// its item) or cleaned of special characters.
struct CleanRequest {
  bool split = false;
  int32_t split_width = 0;
  int32_t width = -1;  // items 278 / 3772
  int32_t print_directives = 0;
  bool first = false;  // the first variable cleaned in this call
};

// What step "run the statements" is handed: the event, which list, and the
// variables as filled.
struct EventRun {
  Object* event = nullptr;
  std::string_view name;
  bool finish = false;
  VariableSlots* slots = nullptr;
  int32_t flag_depth = 0;  // the flag stack's depth while the statements run
  // The call's own sources of values: the style item array of item 2479
  // (null: the document's current one), the dynamic dictionary (3027) and
  // the resolver of dynamic variables (764, 2485); and the call's items.
  const AttributeItem* style_items = nullptr;
  Object* dynamic = nullptr;
  void* resolver = nullptr;
  void* resolver_data = nullptr;
  int32_t item_count = 0;
  AttributeItem* items = nullptr;
  const std::vector<AttributeItem>* extra = nullptr;  // the style items the call gives its environment
};

class EventCallHost {
 public:
  virtual ~EventCallHost() = default;
  // The tagset's event of a name, or null; the default event, or null.
  virtual Object* tagset_event(std::string_view name) = 0;
  // What the events of a name are looked up in (the tagset), so that a call
  // may keep what a name found while it stays the same; null: look up always.
  virtual const void* tagset_identity() { return nullptr; }
  virtual Object* default_event() = 0;
  // The text of an event's name, and of a string handle of the tagset.
  virtual std::string event_name(Object* event) = 0;
  virtual std::string handle_text(void* handle) = 0;
  // The document's file kind (1 body ... 7 data).
  virtual int32_t file_kind() = 0;
  // Records a value in the document (2542 colcount, 946 procedure name,
  // 2942 and 2943 output name and label); `recorded` also reads the texts
  // the document writes for a line split (396) and a no-break space (1780).
  virtual Status record(int16_t id, std::string_view text) = 0;
  virtual std::string recorded(int16_t id) = 0;
  // Runs the event on the document of another file: *handled false when the
  // document has none (no adapter, or the adapter has no such document).
  virtual Status redirect(int32_t file, Object* event, int32_t count, AttributeItem* items, bool* handled) = 0;
  virtual Status env_start(const EnvironmentStart& e) = 0;
  virtual Status env_end() = 0;
  virtual Status flush() = 0;
  // Cleans or splits a text into *out.
  virtual Status clean(std::string_view text, const CleanRequest& how, std::string* out) = 0;
  // Writes the pending output pieces.
  virtual Status write_pieces() = 0;
  // Runs the statements of one list of the event.
  virtual Status run(const EventRun& run) = 0;
  // Whether `run` reads the variables only through the tagset's statements,
  // so that a call need fill only those its event's statements read (else
  // every variable an item sets is filled).
  virtual bool runs_tagset_statements() { return false; }
};

// The state a document keeps across calls. The event table is the state's
// own, or one the document borrows (its adapter's), or none (numbered events
// then find nothing).
struct EventCallState {
  EventCallState() = default;
  EventCallState(const EventCallState&) = delete;
  EventCallState& operator=(const EventCallState&) = delete;
  EventTable own_table;
  EventTable* table = &own_table;
  EnvironmentFlagStack flags;
  std::set<std::string> blocked;  // events blocked, by lower-case name (the statements count the blocks)
  VariablesReadKeeper reads;      // what the events run lately read
  NamedEvents named;              // the events of the names sent as texts
  // The room of the calls' extra items, given back after each call, so that
  // a cell's call does not allocate it again (a nested call takes its own).
  SpareVectors<AttributeItem> spare_extra;
};

// One call; items[0] names the event (an int32 number, the event object, a
// pointer to a TRIGGER command, or its name as text or string handle).
Status event_out(EventCallHost& host, EventCallState& state, int32_t count, AttributeItem* items);

// Whether a call of event `number` (a finish, or a start) could run or
// record anything, given items that set neither colcount nor a procedure
// name: false when event_out would find nothing to run and nothing to
// record, so that the caller need not build the call at all.
bool event_would_run(EventCallHost& host, EventCallState& state, int32_t number, bool finish);
// Whether event `number` has statements for a finish (or a start), blocked
// or not: what a later call could run once the event is unblocked.
bool event_has_list(EventCallHost& host, EventCallState& state, int32_t number, bool finish);

// The variables a call of event `number` can read (every variable when the
// host's runner is not the tagset's statements), and whether an item of the
// id is seen by such a call at all: an item that sets a variable outside the
// set changes nothing, so a caller that knows the set need not build it.
VariablesRead event_reads(EventCallHost& host, EventCallState& state, int32_t number);
bool event_item_seen(int16_t id, const VariablesRead& reads);
