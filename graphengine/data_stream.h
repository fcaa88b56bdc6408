// The rows of a graph description's data section, streamed: the variables
// first, then one call per row with that row's values. Only one row is held.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphengine/engine_log.h"

namespace graph_engine {

struct Variable {
  std::string name;   // what the graph's options name it by
  std::string label;
  bool numeric = false;
};

struct Value {
  bool missing = true;
  double number = 0;  // numeric variables
  std::string text;   // trimmed text (numbers too)
};

using Row = std::vector<Value>;

class DataStream {
 public:
  using RowFn = std::function<void(const Row&)>;
  DataStream(std::string path, bool utf8, EngineLog& log) : path_(std::move(path)), utf8_(utf8), log_(&log) {}
  // Reads the file once: `variables` is filled before the first row. False
  // when the file cannot be opened. Faults are logged once per pass when `report` is set.
  bool pass(std::vector<Variable>* variables, const RowFn& row, bool report);

 private:
  std::string path_;
  bool utf8_;
  EngineLog* log_;
};

// The index of the variable named `name` (names compare ignoring case), or -1.
int32_t find_variable(const std::vector<Variable>& variables, std::string_view name);

}  // namespace graph_engine
