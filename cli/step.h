// The body of a PROC step: its statements up to RUN; or QUIT; (taken with the
// step), up to the next PROC statement or up to the end of the program (both
// left for the program). A procedure reads the body statement by statement, or
// through a tokenizer that reads across the body's statements.
#pragma once
#include "cli/statement.h"
#include "cli/statement_reader.h"
#include "host/parsing/tokens.h"

class Step {
 public:
  explicit Step(ProgramRun& run);
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;

  // The next statement of the body, its macro references substituted. Macro
  // statements (%LET ...) run on the way and are not given. False at the end.
  bool next(Statement* out);
  // A tokenizer over the rest of the body: when it has read a statement it
  // takes the next one; at the step's end it answers follows::end_of_step, at
  // the program's end follows::end_of_input.
  Tokenizer& tokens() { return tokens_; }
  // Passes over what is left of the body without running it.
  void skip();
  // Run groups: RUN; is given to the procedure (it ends a group) and the step
  // goes on, unless the statement after it is one the program runs itself (a
  // global statement) or starts a step. QUIT; ends the step.
  void keep_run_groups() { run_groups_ = true; }
  bool ended() const { return ended_; }

 private:
  // The next statement as written; false, with the step ended, at its end.
  bool take(RawStatement* out);

  ProgramRun& run_;
  Tokenizer tokens_;
  // After RUN;, whether the procedure reads on.
  bool continues_after_run();

  bool ended_ = false;
  bool run_groups_ = false;
  FeedResult end_ = FeedResult::end_of_input;
};
