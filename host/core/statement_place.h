// The program file and line of the statement at hand, for messages about
// what it asked that are found away from its words (a file its destination
// cannot open).
#pragma once
#include <string>
#include <string_view>

// The program file the statement at hand comes from (its line: host_set_statement_line).
void host_set_statement_file(std::string_view file);
// "FILE line N: text" for the statement at hand; the text alone outside one.
std::string host_statement_located(std::string_view text);
