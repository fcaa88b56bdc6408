// The graph image renderer's request and the engine's argument vector it
// builds from it (stgimg.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RenderRequest {
  std::string view, data, type, path, map;  // items 2730, 3318, 2953, 2954, 3320
  int32_t test = 0, dpi = 0, nobs = 0, utf8 = 0;  // items 2791, 3351, 3522, 3787
};

// data, view, image, width, height, nobs (each number seven characters,
// blank-filled), then "-mapfile" path, "-timing", "-dpi" N, "-utf8" as asked.
std::vector<std::string> stgimg_arguments(const RenderRequest& r, int32_t width, int32_t height,
                                          const std::string& image, bool timing);
