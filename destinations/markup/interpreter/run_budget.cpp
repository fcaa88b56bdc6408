#include "destinations/markup/interpreter/run_budget.h"

namespace {
// The chain running now: event calls run on the task that owns the documents,
// one at a time.
void* g_chain = nullptr;
int64_t g_statement_limit = kRunStatementBudget;
int64_t g_byte_limit = kRunByteBudget;
}  // namespace

RunBudget::RunBudget() : chain_(static_cast<Chain*>(g_chain)), outermost_(g_chain == nullptr) {
  if (outermost_) {
    chain_ = &own_;
    g_chain = chain_;
  }
}

RunBudget::~RunBudget() {
  if (outermost_) g_chain = nullptr;
}

bool RunBudget::statement() {
  if (!chain_->spent && ++chain_->statements > g_statement_limit) chain_->spent = true;
  return !chain_->spent;
}

bool RunBudget::bytes(int64_t n) {
  if (!chain_->spent && (chain_->bytes += n) > g_byte_limit) chain_->spent = true;
  return !chain_->spent;
}

void RunBudget::limit_for_tests(int64_t statements, int64_t bytes) {
  g_statement_limit = statements > 0 ? statements : kRunStatementBudget;
  g_byte_limit = bytes > 0 ? bytes : kRunByteBudget;
}
