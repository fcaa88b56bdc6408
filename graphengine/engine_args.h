// The engine's argument vector, read into named fields.
#pragma once
#include <cstdint>
#include <string>

namespace graph_engine {

struct EngineArgs {
  std::string data_path;
  std::string view_path;
  std::string image_path;
  int32_t width = 0;  // 0: the description's, else 640 by 480
  int32_t height = 0;
  int64_t nobs = 0;
  std::string map_path;     // -mapfile
  std::string layout_path;  // -layout
  bool timing = false;      // -timing
  int32_t dpi = 0;          // -dpi; 0 = the screen's 96
  bool utf8 = false;        // -utf8
};

// Reads the vector; false with `error` set when it is not one the engine takes.
bool parse_args(int32_t argc, const char* const* argv, EngineArgs* out, std::string* error);

}  // namespace graph_engine
