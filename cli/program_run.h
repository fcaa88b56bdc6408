// One run of a program: reads its statements one after the other, substitutes
// macro references, and hands each statement to its handler, or a PROC step to
// its procedure. A statement that fails is counted and the run goes on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/line_index.h"
#include "cli/statement.h"
#include "cli/statement_reader.h"
#include "cli/statement_table.h"
#include "host/core/log.h"
#include "host/core/statement_place.h"

class ProgramRun {
 public:
  // `file` is the name the messages give for the program.
  ProgramRun(std::string file, std::string_view program, const StatementTable& table);

  // Runs every statement; answers how many failed.
  int32_t run();
  int32_t failed() const { return failed_; }
  // An unclosed string ran to the end of the program, or a macro bound was
  // met: its ERROR is the last word, and no statement is read after it.
  bool stopped() const { return stopped_; }
  void stop() { stopped_ = true; }
  // The name the messages give for the program.
  const std::string& file() const { return file_; }

  // ERROR and WARNING lines that say where in the program they belong.
  void error(int32_t position, std::string_view text);
  void warning(int32_t position, std::string_view text);
  // The same for a line given in full.
  void error_line(int64_t line, std::string_view text);
  void warning_line(int64_t line, std::string_view text);

  // ---- For steps ----
  // A statement the program leaves open at its end is not given: it has its
  // WARNING instead.
  const RawStatement* peek_raw();
  bool next_raw(RawStatement* out);
  // Substitutes macro references (warning about those left unresolved) and
  // finds the first word; false, with its ERROR line, for a flawed statement.
  bool prepare(const RawStatement& raw, Statement* out);
  // Reports the flaw of a statement that has one; false when it had one.
  bool check_flaw(const RawStatement& raw);
  // Runs a statement through the table; false when it failed or is not known.
  bool run_statement(const Statement& statement);
  // Whether the program runs the statement itself (a global statement or a
  // macro statement), not a procedure.
  bool runs_itself(const RawStatement& raw) const;
  // Counts a statement that failed.
  void record(bool ran) { failed_ += ran ? 0 : 1; }

 private:
  void run_step(const Statement& proc);
  std::string where(int32_t position, std::string_view text) const;
  void warn_open_end(const RawStatement& raw);
  void note_statement(const RawStatement& raw) {
    statement_line_ = lines_.line_of(raw.offset);
    host_set_statement_file(file_);
    host_set_statement_line(statement_line_);
  }

  std::string file_;
  LineIndex lines_;
  StatementReader reader_;
  // The full line of the statement at hand, for positions whose word cannot hold it.
  int64_t statement_line_ = 1;
  const StatementTable& table_;
  int32_t failed_ = 0;
  bool stopped_ = false;
};

// The statement words that give a program its steps.
bool starts_step(const RawStatement& raw);
bool ends_step(const RawStatement& raw);
