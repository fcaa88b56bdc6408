// The frame of a procedure step run by a procedure module: the module's entry
// is called with proc_flag::run; it starts with `xinit`, reads the step's
// statements from the host's current tokenizer and ends with `xexit`, whose
// code the host hands back to the front end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

class Tokenizer;

namespace proc_flag {
// The entry flag that runs the procedure (0 initialises, as for every module).
constexpr int32_t run = 2;
}  // namespace proc_flag

// Procedure start-up: a fresh step (no exit code yet, no conditions), and the
// parser's traces as the DEBUG option asks (SYN syntax, SEM semantics).
Status xinit();
// Ends the step with an exit code: 0 clean, 1012 failed, 1016 out of memory.
void xexit(int32_t code);
// The exit code of the step (0 when xexit was not called).
int32_t host_procedure_exit_code();
// The parser traces xinit switched on.
bool host_procedure_syntax_trace();
bool host_procedure_semantic_trace();

// The program file the step's statements come from (set by the front end
// before it runs a procedure), and a message placed in it: "<file> line L
// column C: text", as the procedures' syntax errors are written.
void host_set_procedure_source(std::string_view file);
std::string host_procedure_located(int32_t position, std::string_view text);

// Runs the procedure of a module over the tokenizer (made the host's current
// one meanwhile); answers its exit code, or 1012 when the module cannot be loaded.
int32_t host_run_procedure(std::string_view module, Tokenizer* tokens);
