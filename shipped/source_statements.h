// A template source file cut into its top-level statements: each DEFINE or
// EDIT with everything up to its own END, and every other statement alone.
// make_shipped runs them one at a time, so that what a statement logs is
// blamed on the line and column where it starts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shipped {

struct SourceStatement {
  std::string text;       // from its first token to its last ";" (or the end of the file)
  int32_t position = 0;   // where it starts (host/parsing/tokens.h positions)
  std::string defined;    // the name a DEFINE gives the template; empty for other statements
};

std::vector<SourceStatement> split_statements(std::string_view text);

}  // namespace shipped
