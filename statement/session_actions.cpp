// TRACE, GRAPHICS and the session options: fields of the session block.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "statement/actions.h"
#include "yol/include/yol_services.h"

namespace {
// The shift is defined for 0 to 31 only; trace_action rejects negative values and tests for less
// than 32 before calling.
uint32_t bit(int32_t n) { return 1u << n; }

// A session text in memory of the session's context: a longer text replaces
// the old memory. No memory: the text is emptied.
Status set_room_text(SessionControlBlock* b, RoomText* t, std::string_view value) {
  Pool* pool = b->context ? b->context->pool : nullptr;
  // Memory is replaced only when the text outgrows it. After STATIC the room is 6, so a text of 3
  // characters reuses it with length 3, while one of 8 takes a new block.
  if (size32(value.size()) > t->room) {
    auto* memory = pool ? static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(value.size()))) : nullptr;
    // The old block is freed and the field emptied even when the allocation failed, so no pointer
    // to freed memory is left behind. Without a context there is no pool, and a text that needs
    // more room ends the same way.
    if (t->room > 0) pool_free(pool, t->text);
    *t = RoomText{0, 0, nullptr};
    if (!memory) return st::out_of_memory;
    *t = RoomText{size32(value.size()), 0, memory};
  }
  if (!value.empty()) std::memcpy(t->text, value.data(), value.size());
  t->length = size32(value.size());
  return 0;
}

std::string upper(std::string_view word) {
  std::string u(word);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// Bits are cleared before they are set, so a bit named in both masks ends up on. The callers use
// this to replace a whole group of options in one step.
void set_flags(SessionControlBlock* b, uint32_t clear, uint32_t set) { b->options = (b->options & ~clear) | set; }

// ESCAPECHAR: an empty text switches escapes off; otherwise its first four
// characters set the escape, function open, function close and fourth
// characters, a blank leaving its setting as it was.
void escape_chars(SessionControlBlock* b, std::string_view text) {
  if (text.empty()) {
    b->escape_off = 1;
    return;
  }
  b->escape_off = 0;
  // The order of this array decides which character sets which field. A text of ^, a blank and a
  // brace sets the escape and function close characters and leaves function open alone.
  uint8_t* fields[] = {&b->escape_char, &b->function_open, &b->function_close, &b->fourth_char};
  for (size_t i = 0; i < text.size() && i < 4; ++i)
    if (text[i] != ' ') *fields[i] = static_cast<uint8_t>(text[i]);
}
}  // namespace

Status trace_action(const ActionCall& c) {
  SessionControlBlock* b = c.block();
  const int16_t second = c.value(1);
  // A negative second value is turned away here, which keeps it out of the shifts below.
  if (!b || second < 0) return 0;
  uint32_t mask = b->trace_mask;
  switch (c.value(0)) {
    case 0:
      // Value 8 first takes away four detail bits and then, through the next line, sets bit 8 like
      // any other value.
      if (second == 8) mask &= ~(trace::generic_names | trace::labels | trace::listing | trace::excluded);
      if (second < 32) mask |= bit(second);
      break;
    case 1:
      if (second == 0) mask = (mask & ~(trace::generic_names | trace::listing)) | trace::notes;
      else if (second < 32) mask |= bit(second);
      break;
    // Here the whole mask is replaced: everything on for 1, everything off for any other value.
    case 99: mask = second == 1 ? trace::all : 0; break;
    default: return 0;
  }
  // The new mask is worked out in a local copy and stored in one call; an unknown first value
  // returns earlier and leaves the word alone.
  write_trace_word(&b->trace_mask, mask);
  return 0;
}

Status session_flag_action(const ActionCall& c) {
  SessionControlBlock* b = c.block();
  if (!b) return 0;
  const int16_t v = c.value(0);
  // The three levels exclude each other, so all their bits are cleared before one is set. Level 0,
  // or a value outside 0 to 3, leaves them all off.
  const uint32_t verify = sessopt::verify_warn | sessopt::verify_error | sessopt::verify_generate;
  switch (c.record->kind) {
    case action::verify: {
      constexpr uint32_t kLevels[] = {0, sessopt::verify_warn, sessopt::verify_error, sessopt::verify_generate};
      set_flags(b, verify, v >= 0 && v <= 3 ? kLevels[v] : 0);
      return 0;
    }
    case action::rbest: set_flags(b, sessopt::rbest, v ? sessopt::rbest : 0); return 0;
    case action::proc_title:
      // Bit proc_title_set is switched on either way; no_proc_title then tells which of the two
      // was chosen.
      if (v) set_flags(b, sessopt::no_proc_title, sessopt::proc_title_set);
      else set_flags(b, 0, sessopt::no_proc_title | sessopt::proc_title_set);
      return 0;
    case action::results:
      switch (v) {
        // The stored bit means no results, so asking for results clears it and refusing them sets
        // it.
        case 1: set_flags(b, sessopt::no_results, 0); break;
        case 0: set_flags(b, 0, sessopt::no_results); break;
        case 11: set_flags(b, 0, sessopt::decimal_align); break;
        case 10: set_flags(b, sessopt::decimal_align, 0); break;
        default: break;
      }
      return 0;
    case action::use_gopt: set_flags(b, sessopt::use_gopt, v ? sessopt::use_gopt : 0); return 0;
    default: return 0;
  }
}

Status session_text_action(const ActionCall& c) {
  SessionControlBlock* b = c.block();
  if (!b) return 0;
  switch (c.record->kind) {
    case action::proc_label:
      set_room_text(b, &b->procedure_label, c.text());  // without memory the label is only emptied
      return 0;
    case action::max_decimals:
      // token_int32 writes 0 before it tests the range, so a number that does not fit leaves the
      // limit at 0 and fails the statement.
      token_int32(c, &b->decimals_limit);
      return 0;
    case action::escape_chars: escape_chars(b, c.text()); return 0;
    case action::monitor:
      // No task is started and nothing listens: the option only records that it ran.
      if (c.d->monitor) return 0;
      c.d->monitor = 1;
      b->options |= sessopt::monitor_started;
      return 0;
    default: return 0;
  }
}

Status graphics_action(const ActionCall& c) {
  SessionControlBlock* b = c.block();
  if (!b) return 0;
  GraphOptions& g = b->graph_options;
  const int16_t second = c.value(1);
  switch (c.value(0)) {
    case 0:
      // A zero second value puts the graph options back to their defaults and ends static
      // graphics; any other value switches static graphics on.
      if (second == 0) {
        g.persistence = graphpersist::none;
        g.image_name.length = 0;
        g.timer = 0;
        g.antialias = antialias::on;
        g.test = 0;
        // The status is kept until the end, so that running out of memory for the format does not
        // stop static graphics from being switched off.
        Status s = set_room_text(b, &g.image_format, "STATIC");
        if (b->options & sessopt::static_graph) yolv::yolgrph(b, 0, sessopt::static_graph);
        return s;
      }
      // The service is called only while the bit is off, so repeating the option has no effect.
      if (!(b->options & sessopt::static_graph)) return yolv::yolgrph(b, 1, sessopt::static_graph);
      return 0;
    // The format is stored in upper case, whereas the image name in case 6 is kept as written.
    case 1: return set_room_text(b, &g.image_format, upper(c.text()));
    case 2:
      // A second value other than 1 or 2 leaves the persistence unchanged.
      if (second == 2) g.persistence = graphpersist::proc;
      if (second == 1) g.persistence = graphpersist::run;
      return 0;
    case 4: g.timer = 1; return 0;
    case 5: g.antialias = second == 2 ? antialias::off : antialias::on; return 0;
    case 6: return set_room_text(b, &g.image_name, c.text());
    case 7: g.test = 1; return 0;
    case 8: g.border = second; return 0;
    case 9: g.image_counter = 0; return 0;
    default: return 0;
  }
}
