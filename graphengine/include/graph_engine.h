// The graph engine: draws a graph description (docs/statgraph-description.md)
// into an image. Reached only through one entry with the argument vector the
// graph image renderer builds:
//
//   data-file view-file image-file width height nobs
//   [-mapfile path] [-timing] [-dpi N] [-utf8] [-layout path]
//
// The data and view may be one file (the one-document form). The image is a
// PNG unless its name ends in .jpg/.JPG (JPEG) or .bmp/.BMP (BMP). "-layout"
// writes where the scene put its data areas, ticks and legend swatches, one
// line each, for whoever checks a picture by its properties.
#pragma once
#include <cstdint>

namespace graph_engine {

// Where the engine's messages go: one line each, without a line end.
using LogFn = void (*)(void* context, const char* line);
struct LogSink {
  LogFn write = nullptr;
  void* context = nullptr;
};

// What the entry answers.
inline constexpr int32_t kDrawn = 0;
// The description had faults: what could be read was drawn and written.
inline constexpr int32_t kDescriptionFault = -3;
// Nothing usable was written: bad arguments, an input that cannot be read,
// an image or map that cannot be written.
inline constexpr int32_t kFailed = -6;

// Draws one graph. Every failure and every fault of the description is one
// line to the sink naming the file (and the element and line when there is one).
int32_t run(int32_t argc, const char* const* argv, const LogSink& log);

}  // namespace graph_engine
