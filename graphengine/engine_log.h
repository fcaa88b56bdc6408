// The engine's messages: every fault and failure is one line to the sink;
// "-timing" adds the time-stamp lines.
#pragma once
#include <string>
#include <string_view>

#include "graphengine/include/graph_engine.h"

namespace graph_engine {

class EngineLog {
 public:
  EngineLog(const LogSink& sink, bool timing) : sink_(sink), timing_(timing) {}
  // A fault of the description: the picture is drawn from what could be read.
  void fault(std::string_view file, std::string_view element, long line, std::string_view what);
  // A failure: nothing usable is written.
  void failure(std::string_view what);
  // "STG_TIMESTAMP: <date-time> <what>." when timing is on.
  void stamp(std::string_view what);
  bool had_fault() const { return faults_ > 0; }

 private:
  void write(const std::string& line);
  LogSink sink_;
  bool timing_;
  int faults_ = 0;
};

}  // namespace graph_engine
