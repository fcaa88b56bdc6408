// The statements and procedures the command knows: a statement's first word
// leads to its handler, a procedure's name to its handler. Later subsystems add
// theirs; tests build small tables of their own.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cli/statement.h"

class StatementTable {
 public:
  struct Found {
    const StatementHandler* handler = nullptr;
    std::optional<int32_t> number;  // of a numbered word
  };

  // A numbered statement is also known with a number after its word (TITLE3).
  void add(std::string_view word, StatementHandler handler, bool numbered = false);
  void add_procedure(std::string_view name, ProcedureHandler handler);
  // By upper-case word; no handler when the word is not known.
  Found find(std::string_view word) const;
  const ProcedureHandler* find_procedure(std::string_view name) const;

 private:
  struct Entry {
    StatementHandler handler;
    bool numbered;
  };
  std::map<std::string, Entry, std::less<>> statements_;
  std::map<std::string, ProcedureHandler, std::less<>> procedures_;
};

// The table of everything the command knows now.
StatementTable standard_statements();
