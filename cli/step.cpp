/*
 * Gives a procedure the body of its step, through next() or through a tokenizer whose feed calls
 * next(). Both draw on the same statements, so what one takes the other does not see. take() finds
 * the end and keeps it in ended_ and end_.
 */
#include "cli/step.h"

#include "cli/program_run.h"

Step::Step(ProgramRun& run) : run_(run) {
  tokens_.set_feed([this](std::string* text, int32_t* position) {
    Statement statement;
    if (!next(&statement)) return end_;
    *text = std::move(statement.text);
    *position = statement.position;
    return FeedResult::text;
  });
}

bool Step::take(RawStatement* out) {
  while (!ended_) {
    const RawStatement* raw = run_.peek_raw();
    if (!raw) {
      ended_ = true;
      end_ = FeedResult::end_of_input;
    } else if (starts_step(*raw)) {
      ended_ = true;
      end_ = FeedResult::end_of_step;
    } else {
      run_.next_raw(out);
      // RUN; is already taken here, so the check peeks at the statement after it; with none left,
      // the step ends below.
      if (ends_step(*out) && run_groups_ && out->word == "RUN" && continues_after_run()) return true;
      if (ends_step(*out)) {
        ended_ = true;
        end_ = FeedResult::end_of_step;
      } else if (!out->empty) {
        return true;
      }
    }
  }
  return false;
}

bool Step::continues_after_run() {
  const RawStatement* raw = run_.peek_raw();
  return raw && !starts_step(*raw) && !run_.runs_itself(*raw);
}

bool Step::next(Statement* out) {
  RawStatement raw;
  while (take(&raw)) {
    Statement statement;
    if (!run_.prepare(raw, &statement)) {
      run_.record(false);
    } else if (!statement.word.empty() && statement.word[0] == '%') {
      // Run before the next statement is prepared, so a %LET already counts for the references
      // there.
      run_.record(run_.run_statement(statement));
    } else {
      *out = std::move(statement);
      return true;
    }
  }
  return false;
}

void Step::skip() {
  RawStatement raw;
  while (take(&raw)) run_.record(run_.check_flaw(raw));
}
