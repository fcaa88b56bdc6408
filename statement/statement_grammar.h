// The grammar of the output statement, read once from its text.
#pragma once
#include <string_view>

#include "host/parsing/grammar.h"

// The statement's grammar text in the host's notation.
std::string_view statement_grammar_text();
// The grammar, read on first use; null (with an ERROR line) if its text is faulty.
const Grammar* statement_grammar();
