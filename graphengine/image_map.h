// The image map: one <area> per mark, streamed to the map file as the marks
// are drawn, coordinates inside the image, titles from the data tips.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "graphengine/written_file.h"

namespace graph_engine {

class ImageMap {
 public:
  ImageMap(int32_t width, int32_t height) : width_(width), height_(height) {}
  ImageMap(const ImageMap&) = delete;
  ImageMap& operator=(const ImageMap&) = delete;
  // Opens the map file; false when it cannot be written.
  bool open(const std::string& path);
  bool active() const { return file_.get() != nullptr; }
  void circle(double x, double y, double r, std::string_view title);
  void rect(double x0, double y0, double x1, double y1, std::string_view title);
  // Closes the file; false when a write failed.
  bool close();
  long areas() const { return areas_; }

 private:
  int clamp_x(double v) const;
  int clamp_y(double v) const;
  void area(std::string_view shape, const std::string& coords, std::string_view title);
  WrittenFile file_;
  int32_t width_, height_;
  long areas_ = 0;
};

}  // namespace graph_engine
