// The budget of one outermost `event_out` call and of every call it leads to
// on other documents (a `trigger` of an event of another file): statements
// run, bytes added to memory texts and streams, and levels of nested
// statement lists. One chain of calls shares one budget, so that events that
// trigger each other across documents end as surely as within one.
#pragma once
#include <cstdint>

// Chosen so that real tagsets never come near (the largest shipped events run
// a few thousand statements a call), while a runaway loop ends in well under
// a second.
constexpr int64_t kRunStatementBudget = 500'000;
constexpr int64_t kRunByteBudget = int64_t{64} << 20;
// A SET of a stream marks a save point and prunes, which costs the stream's
// store far more than a statement: each counts as this many bytes, so that a
// call sets a stream at most 1024 times.
constexpr int64_t kStreamSetBytes = int64_t{64} << 10;
// Levels of statement lists: 0 is an event's own list.
constexpr int32_t kRunLevelLimit = 200;

class RunBudget {
 public:
  // Joins the chain running now, or starts one (the outermost call).
  RunBudget();
  ~RunBudget();
  RunBudget(const RunBudget&) = delete;
  RunBudget& operator=(const RunBudget&) = delete;

  // False once the budget is spent (this or an earlier step spent it).
  bool statement();
  bool bytes(int64_t n);
  bool spent() const { return chain_->spent; }
  // Levels open along the whole chain.
  int32_t& levels() { return chain_->levels; }
  // True the first time the chain refused a level or spent its budget: the
  // message is written once per outermost call.
  bool first_refusal() { return !chain_->refused && (chain_->refused = true); }
  bool first_spent_report() { return !chain_->reported && (chain_->reported = true); }

  // Tests and the fuzz target use a smaller budget (0: the standard one).
  static void limit_for_tests(int64_t statements, int64_t bytes);

 private:
  struct Chain {
    int64_t statements = 0;
    int64_t bytes = 0;
    int32_t levels = 0;
    bool spent = false;
    bool refused = false;
    bool reported = false;
  };
  Chain own_;
  Chain* chain_;
  bool outermost_;
};
