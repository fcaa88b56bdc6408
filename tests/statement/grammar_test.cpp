// The statement grammar is read and checked by the host's engine.
#include <gtest/gtest.h>

#include <string>

#include "host/parsing/grammar.h"
#include "statement/statement_grammar.h"

TEST(StatementGrammar, IsLL1) {
  std::string error;
  auto g = Grammar::load("output statement", statement_grammar_text(), &error);
  EXPECT_NE(g, nullptr) << error;
}
