/*
 * Walks an event's linked statement list with an explicit stack of levels instead of recursion:
 * run pushes the first level, walk steps the top one, and a trigger pushes another that end_level
 * later pops. The position moves to the next statement before the current one runs, so flow
 * statements and breaks work by overwriting it. Output gathers as pieces, which are written before
 * a style environment opens or closes and before another document takes over, so that text keeps
 * its order. A list prepared as straight runs without a stack entry but still counts as a level.
 */
#include "destinations/markup/interpreter/tagset_interpreter.h"

#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/events/event_internal.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/event_template.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kTooDeep = 522;
constexpr int32_t kBudgetSpent = 748;

// Callers pass jump and back pointers that may be null; null counts as no loop.
bool is_while(const EventCommand* c) {
  return c && c->type == evcmd::do_ && c->condition && c->condition->type == evcond::while_;
}
std::string_view state_text(int32_t state) { return state ? "finish" : "start"; }
}  // namespace

TagsetInterpreter::TagsetInterpreter(TagsetDocument& document, TagsetState& state, const TagsetCall& call)
    : doc_(document),
      state_(state),
      call_(call),
      refs_(call.event, call, state),
      levels_(state.spare_levels.take()),
      pieces_(state.spare_pieces.take()) {
  pieces_.reserve(kPiecesMax);
  state_.prepared.run_started();
}

// Read at the first host expression of the run, not for every event: most
// runs have none, and reading the option costs more than their statements.
bool TagsetInterpreter::trace_where() {
  if (trace_where_ < 0) trace_where_ = yolv::zbugi("tagset_where") > 0 ? 1 : 0;
  return trace_where_ != 0;
}

TagsetInterpreter::~TagsetInterpreter() {
  state_.spare_levels.give(std::move(levels_));
  state_.spare_pieces.give(std::move(pieces_));
  state_.prepared.run_ended();
}

// An event without statements for the phase returns before the budget is looked at. A spent budget
// answers st::reported, which stops the caller too, while too many levels log one message and
// answer 0, so the caller goes on as if the event were empty.
Status TagsetInterpreter::run(bool finish) {
  if (!call_.event) return 0;
  const EventData* d = event_data(call_.event);
  EventCommand* first = finish ? d->finish.first : d->start.first;
  if (!first) return 0;
  if (budget_.spent()) return st::reported;
  if (budget_.levels() >= kRunLevelLimit) {
    if (budget_.first_refusal()) xpmlog(kMessages, kTooDeep, {std::string(call_.name)});
    return 0;
  }
  const PreparedList* prepared = prepared_list(first);
  // No entry goes onto levels_ here, so straight_depth_ and the budget count the level instead.
  // Both are restored and the waiting pieces written even after a failure, and the first failure
  // is the one returned.
  if (prepared && prepared->straight()) {
    ++budget_.levels();
    ++straight_depth_;
    const Status s = run_straight(*prepared, finish ? 1 : 0, nullptr);
    --straight_depth_;
    --budget_.levels();
    const Status w = write_pieces();
    return failed(s) ? s : w;
  }
  levels_.push_back({first, nullptr, finish ? 1 : 0, false, false, prepared});
  ++budget_.levels();
  Status s = walk();
  // Levels a failure left open are closed, so that their environments and
  // the chain's level count stay paired.
  while (!levels_.empty()) {
    const Status e = end_level();
    if (!failed(s)) s = e;
  }
  const Status w = write_pieces();
  return failed(s) ? s : w;
}

Status TagsetInterpreter::walk() {
  while (!levels_.empty()) {
    EventCommand* c = levels_.back().current;
    if (!c) {
      if (Status s = end_level(); failed(s)) return s;
      continue;
    }
    if (Status s = step(c); failed(s)) return s;
  }
  return 0;
}

Status TagsetInterpreter::end_level() {
  // Copied, because pop_back destroys the entry while its opener and environment mark are still
  // needed.
  Level done = levels_.back();
  levels_.pop_back();
  --budget_.levels();
  Status s = 0;
  // The waiting pieces belong inside the environment, so they go out before it ends. It is ended
  // even when that write fails, since env_start_level already succeeded for it.
  if (done.environment) {
    s = write_pieces();
    const Status e = doc_.env_end();
    if (!failed(s)) s = e;
  }
  if (levels_.empty() || !done.opener) return s;
  Level& below = levels_.back();
  EventCommand* opener = done.opener;
  // A null position makes walk close the level below on its next round. A DOVARS with a resume
  // position is run again for its next variable; any other opener is finished, and the walk goes
  // on after it.
  if (below.ended) below.current = nullptr;
  else below.current = opener->type == evcmd::dovars && opener->resume_position > 0 ? opener : opener->next;
  // The event's own list has no opener to take a name from, hence the test for more than one
  // level.
  if (levels_.size() > 1) set_level_variables(refs_.text_of(levels_.back().opener->name), below.state);
  return s;
}

void TagsetInterpreter::set_level_variables(std::string_view trigger_name, int32_t phase) {
  call_.slots->set_text(tv::trigger_name, trigger_name);
  call_.slots->set_text(tv::state, state_text(phase));
}

bool TagsetInterpreter::may_open(std::string_view name) {
  if (budget_.levels() >= kRunLevelLimit) {
    if (budget_.first_refusal()) xpmlog(kMessages, kTooDeep, {std::string(name)});
    return false;
  }
  // A count is erased when it reaches zero, so the mere presence of the lower-case name means
  // blocked. Testing for an empty map first saves the case conversion.
  return state_.block_counts.empty() || !state_.block_counts.count(lower_case(name));
}

Status TagsetInterpreter::step(EventCommand* c) {
  // Flow statements and statements whose condition fails are charged as well, so a loop with an
  // empty body also uses up the budget.
  if (!budget_.statement()) return budget_spent(c);
  current_ = c;
  // Kept as an index, not a reference: execute may push a level, and the vector may then move its
  // elements.
  const size_t level = levels_.size() - 1;
  levels_[level].current = c->next;
  current_prepared_ = levels_[level].prepared ? levels_[level].prepared->find(c, levels_[level].at) : nullptr;
  switch (c->type) {
    case evcmd::do_: flow_do(c); return 0;
    case evcmd::else_: flow_else(c); return 0;
    case evcmd::done: flow_done(c); return 0;
    default: break;
  }
  // A DOVARS coming back for its next variable does not have its condition tested again.
  const bool resuming = c->type == evcmd::dovars && c->resume_position > 0;
  if (!resuming && c->condition && !condition(c)) return 0;
  switch (c->type) {
    case evcmd::stop:
      if (c->jump) leave_block(c->jump);
      return 0;
    case evcmd::continue_:
      if (c->jump) levels_[level].current = c->jump;
      return 0;
    case evcmd::break_: levels_[level].current = nullptr; return 0;
    default: break;
  }
  Status s = execute(c);
  // The statement itself has run; only the rest of its list is dropped. If it opened a level, say
  // from level 0 to level 1, level 0 is no longer on top, so it is marked ended and end_level
  // stops it once level 1 is done. The mark is cleared because it lives in the statement, which
  // may run again.
  if (c->condition && c->condition->break_hit) {
    c->condition->break_hit = 0;
    if (levels_.size() - 1 == level) levels_[level].current = nullptr;
    else if (level < levels_.size()) levels_[level].ended = true;
  }
  return s;
}

// After the DONE that closes the block; a WHILE loop left so is not taken.
void TagsetInterpreter::leave_block(EventCommand* done) {
  while (done && done->type != evcmd::done) done = done->jump;
  // The jumps lead from branch to branch until the DONE. A chain without one leaves the position
  // where step put it.
  if (!done) return;
  if (is_while(done->jump)) done->jump->taken = 0;
  levels_.back().current = done->next;
}

// A conditional branch is visited itself so that its condition is tested. A plain ELSE must be
// stepped over: visited, it would look like the end of the branch before it, and its body would be
// skipped.
void TagsetInterpreter::go_to_branch(EventCommand* target) {
  if (!target) return;
  levels_.back().current = target->condition ? target : target->next;
}

void TagsetInterpreter::flow_do(EventCommand* c) {
  if (!c->condition || condition(c)) {
    c->taken = 1;
    return;
  }
  // For a loop, taken tells a first test from a later one. With answers true, true, false the
  // third test leaves the whole block, passing over an ELSE; false on the first test goes to the
  // ELSE branch instead.
  if (is_while(c) && c->taken) {
    c->taken = 0;
    leave_block(c->jump);
    return;
  }
  c->taken = 0;
  go_to_branch(c->jump);
}

// Reached from a branch that ran, an ELSE ends that branch: a loop goes back to its DO, other
// blocks are left. Reached by a jump, the branch before it is not taken, so its own condition
// decides.
void TagsetInterpreter::flow_else(EventCommand* c) {
  EventCommand* before = c->back;
  const bool loop = is_while(before);
  if (!c->condition || (before && before->taken)) {
    // Reached in sequence: the branch before it ran.
    if (loop && before->taken) levels_.back().current = before;
    else if (!loop) leave_block(c->jump);
    return;
  }
  if (condition(c)) {
    c->taken = 1;
    return;
  }
  c->taken = 0;
  go_to_branch(c->jump);
}

// Only a loop goes back to its DO for another test; any other DONE lets the walk go on.
void TagsetInterpreter::flow_done(EventCommand* c) {
  if (is_while(c->jump)) levels_.back().current = c->jump;
}

Status TagsetInterpreter::execute(EventCommand* c) {
  refs_.forget();
  // The prepared form is used only if it belongs to this very statement. Prepared triggers are
  // left to trigger, which first has to see whether the target runs on another document.
  if (current_prepared_ && current_prepared_->command == c && current_prepared_->body != PreparedBody::none &&
      current_prepared_->body != PreparedBody::trigger)
    return run_prepared(c, *current_prepared_);
  switch (c->type) {
    case evcmd::put: return output(c->first, false);
    case evcmd::putq: return output(c->first, true);
    case evcmd::putl: {
      Status s = output(c->first, false);
      if (!failed(s)) add_line_end();
      return s;
    }
    case evcmd::trigger: return trigger(c);
    case evcmd::block: block(refs_.text_of(c->name), 1); return 0;
    case evcmd::unblock: block(refs_.text_of(c->name), -1); return 0;
    case evcmd::ndent: state_.indent += state_.indent_step; return 0;
    case evcmd::xdent: state_.indent = std::max(0, state_.indent - state_.indent_step); return 0;
    case evcmd::set: return set(c);
    case evcmd::unset: return unset(c);
    case evcmd::open: return open(c);
    case evcmd::close: return close();
    case evcmd::putstream: return putstream(c);
    case evcmd::delstream: return delstream(c);
    // The pieces go to the document first; otherwise its flush would miss the newest text.
    case evcmd::flush: {
      Status s = write_pieces();
      return failed(s) ? s : doc_.flush_buf();
    }
    case evcmd::putvars: return putvars(c);
    case evcmd::putlog: {
      if (Status s = make_room(); failed(s)) return s;
      const std::string text = build_text(c->first);
      if (!text.empty()) host_log_write(text);
      return 0;
    }
    case evcmd::eval: return eval(c);
    case evcmd::dovars: return dovars(c);
    case evcmd::iterate: return iterate(c);
    case evcmd::next: return next(c);
    default: return 0;
  }
}

// Blocks nest by count: after two blocks and one unblock the event is still blocked. An unblock
// with no block before it is ignored, so it cannot cancel a later block. The document's set
// changes together with the map.
void TagsetInterpreter::block(std::string_view name, int32_t by) {
  const std::string key = lower_case(name);
  if (key.empty()) return;
  auto it = state_.block_counts.find(key);
  if (by > 0) {
    if (it == state_.block_counts.end()) it = state_.block_counts.emplace(key, 0).first;
    ++it->second;
    doc_.blocked().insert(key);
    return;
  }
  if (it == state_.block_counts.end()) return;
  if (--it->second <= 0) {
    state_.block_counts.erase(it);
    doc_.blocked().erase(key);
  }
}

Status TagsetInterpreter::trigger(EventCommand* c) {
  if (!c->target) return 0;
  const int32_t file = c->target_file;
  // The other document may write at once, so this run's earlier text has to go out before it.
  if (file != 0 && file != evfile::fallback && file != doc_.file_kind()) {
    if (Status s = write_pieces(); failed(s)) return s;
    bool handled = false;
    const std::string_view anchor = call_.slots ? call_.slots->value(tv::anchor) : std::string_view();
    return doc_.trigger_elsewhere(file, c->target, anchor, call_.item_count, call_.items, &handled);
  }
  if (current_prepared_ && current_prepared_->command == c && current_prepared_->body == PreparedBody::trigger)
    return straight_trigger(c, *current_prepared_, levels_.back().state, levels_.back().opener);
  const int32_t phase = trigger_phase(c, levels_.back().state);
  return phase < 0 ? 0 : open_level(c, phase);
}

// An explicit phase needs statements of that phase. Otherwise the level's phase is followed, and a
// target without sections also runs at finish: with 3 start statements and no finish ones the
// answer is 1, and open_level then picks the start list.
int32_t TagsetInterpreter::trigger_phase(const EventCommand* c, int32_t level_state) {
  if (c->phase == 1) return c->start_target_count > 0 ? 0 : -1;
  if (c->phase == 2) return c->finish_target_count > 0 ? 1 : -1;
  if (level_state == 1)
    return c->finish_target_count > 0 || (c->start_target_count > 0 && !c->target_has_sections) ? 1 : -1;
  return c->start_target_count > 0 ? 0 : -1;
}

Status TagsetInterpreter::open_level(EventCommand* opener, int32_t phase) {
  const std::string_view name = refs_.text_of(opener->name);
  if (!may_open(name)) return 0;
  EventCommand* first =
      phase == 1 && opener->finish_target_count > 0 ? opener->finish_target : opener->start_target;
  if (!first) return 0;
  Level level{first, opener, phase, false, false, prepared_list(first)};
  // The environment opens before the level is pushed, so a failure leaves no level behind that
  // would close one never opened.
  if (opener->target_style) {
    if (Status s = write_pieces(); failed(s)) return s;
    if (Status s =
            doc_.env_start_level(refs_.text_of(opener->target_style), opener->target_style_flag != 0, call_.extra);
        failed(s))
      return s;
    level.environment = true;
  }
  levels_.push_back(level);
  ++budget_.levels();
  set_level_variables(name, phase);
  return 0;
}

std::string TagsetInterpreter::command_text(EventCommand* c) {
  GenString line{};
  AttributeItem items[2] = {item_ptr(0, c), item_ptr(0, &line)};
  std::string text;
  if (!failed(send(call_.event, sel::print_cmd, std::span(items))) && line.text)
    text.assign(line.text, static_cast<size_t>(line.length));
  // The line is verbatim text (no environment references): its block is all it holds.
  if (line.text && line.text != line.inline_area) pool_free(call_.event->pool, line.text);
  // Also used when the print method fails, so that the message still says something about the
  // statement.
  if (text.empty()) text = "statement of kind " + std::to_string(c->type);
  return text;
}

// The message and the failed mark come once, but st::reported is returned each time, which ends
// walk.
Status TagsetInterpreter::budget_spent(EventCommand* c) {
  if (budget_.first_spent_report()) {
    xpmlog(kMessages, kBudgetSpent,
           {doc_.tagset_name(), std::string(call_.name), command_text(c), std::to_string(kRunStatementBudget),
            std::to_string(kRunByteBudget)});
    doc_.mark_failed();
  }
  return st::reported;
}
