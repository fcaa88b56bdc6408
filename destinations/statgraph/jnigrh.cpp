// The bridge to the graph engine. The engine is C++ in this process
// (graphengine/): there is no virtual machine to start or join, no thread to
// attach and no stream to redirect; its lines come to `toLog` one by one.
#include <cstring>
#include <string>

#include "destinations/statgraph/include/graph_bridge.h"
#include "graphengine/include/graph_engine.h"
#include "host/core/log.h"
#include "host/core/messages.h"

static_assert(kEngineDrewWithFaults == graph_engine::kDescriptionFault);

namespace {
constexpr int32_t kMessages = 580;
constexpr size_t kMostLine = 255;

// An engine line, as the engine's stream writes reached the log: at most 255 bytes.
void engine_line(void*, const char* line) {
  const std::string cut(line, std::min(std::strlen(line), kMostLine));
  toLog(cut.c_str());
}

void say(int32_t code, const char* class_name) {
  switch (code) {
    case 0: return;
    case -1: xpmlog(kMessages, 612); return;
    case -2: xpmlog(kMessages, 613); return;
    case -6: xpmlog(kMessages, 614); return;
    case -7: xpmlog(kMessages, 615, {class_name ? class_name : ""}); return;
    default: xpmlog(kMessages, 616, {std::to_string(code)}); return;
  }
}
}  // namespace

int32_t jcall(const char* class_name, const char* const* argv, int32_t count) {
  int32_t code = -7;
  if (class_name && std::strcmp(class_name, kGraphEngineClass) == 0)
    code = graph_engine::run(count, argv, graph_engine::LogSink{engine_line, nullptr});
  say(code, class_name);
  return code;
}

void toLog(const char* text) {
  if (!text || text[0] == '\r') return;
  if (text[0] == '\t') {
    xpslog("     %s", text + 1);
    return;
  }
  xpslog("%s", text);
}

void bkzfloat() {}
