// A plot element's options as a plot's `make` reads them: the variables it
// names (a missing or unknown one is one fault line and leaves the plot
// out), numbers and switches; and the place a later fault of the plot names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "graphengine/data_stream.h"
#include "graphengine/engine_log.h"
#include "graphengine/view_tree.h"

namespace graph_engine {

bool is_on(std::string_view v);
// Whether the text holds the word, in any case ("LinesFill" holds "fill").
bool holds_word(std::string_view text, std::string_view word);
// The text as a number, or `fallback` when it is empty or not wholly a number.
double number_or(std::string_view text, double fallback);

class PlotOptions {
 public:
  PlotOptions(const ViewNode& node, const std::vector<Variable>& variables, EngineLog& log, const std::string& file)
      : node_(node), variables_(variables), log_(log), file_(file) {}
  // The index of the variable the option names, or -1. A needed option that
  // is missing, or a name the data lacks, is one fault line (the first only).
  int32_t column(std::string_view key, bool needed);
  double number(std::string_view key, double fallback) const { return number_or(node_.attr(key), fallback); }
  // Whether the option holds a number (into *out).
  bool number_given(std::string_view key, double* out) const;
  bool on(std::string_view key) const { return is_on(node_.attr(key)); }
  std::string_view text(std::string_view key, std::string_view fallback = {}) const { return node_.attr(key, fallback); }
  bool has(std::string_view key) const { return node_.has(key); }
  // True when a variable was missing or unknown: the plot is left out.
  bool failed() const { return failed_; }
  // A fault of this element, one line naming the file, the element and its line.
  void fault(std::string_view what) const;

 private:
  const ViewNode& node_;
  const std::vector<Variable>& variables_;
  EngineLog& log_;
  const std::string& file_;
  bool failed_ = false;
};

// Where a plot's faults found while drawing are told.
struct FaultPlace {
  EngineLog* log = nullptr;
  std::string file, element;
  long line = 0;
  void fault(std::string_view what) const {
    if (log) log->fault(file, element, line, what);
  }
};

}  // namespace graph_engine
