/*
 * Runs a procedure module and keeps its outcome in one shared step record. host_run_procedure
 * resets the step, installs the tokenizer and calls the module's entry, which reports through
 * xinit and xexit; the exit code is then read back from the step. The source file name is held
 * apart, so these resets leave it in place.
 */
#include "host/services/procedure_frame.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "host/classes/classes.h"
#include "host/core/conditions.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "host/parsing/tokens.h"

namespace {
struct ProcedureStep {
  int32_t exit_code = 0;
  bool syntax_trace = false;
  bool semantic_trace = false;
};
ProcedureStep t_step;  // one step runs at a time
std::string g_source;  // the program file of the step

// Only the text is upper-cased, so the word must be given in capitals; it also matches inside
// longer words, as SYN does in "syntax".
bool holds_word(std::string text, std::string_view word) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return text.find(word) != std::string::npos;
}
}  // namespace

Status xinit() {
  t_step = ProcedureStep{};
  host_step_conditions_clear();
  std::string debug;
  if (!failed(xoptcgt("DEBUG", &debug))) {
    t_step.syntax_trace = holds_word(debug, "SYN");
    t_step.semantic_trace = holds_word(debug, "SEM");
  }
  return 0;
}

void xexit(int32_t code) {
  t_step.exit_code = code;
  if (code != 0) xyesxc(code);
}

int32_t host_procedure_exit_code() { return t_step.exit_code; }
bool host_procedure_syntax_trace() { return t_step.syntax_trace; }
bool host_procedure_semantic_trace() { return t_step.semantic_trace; }

void host_set_procedure_source(std::string_view file) { g_source = file; }

std::string host_procedure_located(int32_t position, std::string_view text) {
  return g_source + " line " + std::to_string(position_line(position)) + " column " +
         std::to_string(position_column(position)) + ": " + std::string(text);
}

int32_t host_run_procedure(std::string_view module, Tokenizer* tokens) {
  LookupFn entry = host_load_module(module);
  if (!entry) return stepcond::failure;
  // Without this reset, a module that never calls xexit would answer with the previous step's
  // code.
  t_step = ProcedureStep{};
  Tokenizer* previous = host_set_tokenizer(tokens);
  entry(proc_flag::run, nullptr);
  host_set_tokenizer(previous);
  return t_step.exit_code;
}
