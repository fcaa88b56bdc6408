/*
 * Builds each message as a single line and passes it to the sink. Faults are also counted, so that
 * a run can finish its picture and still answer that the description was faulty.
 */
#include "graphengine/engine_log.h"

#include <chrono>
#include <ctime>

namespace graph_engine {

void EngineLog::write(const std::string& line) {
  // The pointer is good only during the call, so a sink that keeps the line must copy it.
  if (sink_.write) sink_.write(sink_.context, line.c_str());
}

void EngineLog::fault(std::string_view file, std::string_view element, long line, std::string_view what) {
  ++faults_;
  std::string text = "Graph description " + std::string(file);
  if (line > 0) text += ", line " + std::to_string(line);
  if (!element.empty()) text += ", element " + std::string(element);
  text += ": ";
  text += what;
  write(text);
}

void EngineLog::failure(std::string_view what) { write("Graph engine: " + std::string(what)); }

void EngineLog::stamp(std::string_view what) {
  if (!timing_) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The milliseconds within the second, cut to hundredths: 1234567 gives 567, then 56.
  const auto centis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  std::tm parts{};
  localtime_r(&t, &parts);
  char when[40];
  const size_t n = std::strftime(when, sizeof when, "%d%b%Y:%H:%M:%S", &parts);
  // The added zero keeps two digits, so 7 hundredths print as ".07".
  std::string line = "STG_TIMESTAMP: " + std::string(when, n) + "." + (centis < 10 ? "0" : "") +
                     std::to_string(centis) + " " + std::string(what) + ".";
  write(line);
}

}  // namespace graph_engine
