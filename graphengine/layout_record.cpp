#include "graphengine/layout_record.h"

namespace graph_engine {

LayoutRecord::~LayoutRecord() {
  if (file_) std::fclose(file_);
}

bool LayoutRecord::open(const std::string& path) {
  file_ = std::fopen(path.c_str(), "w");
  return file_ != nullptr;
}

void LayoutRecord::area(double x, double y, double w, double h) {
  if (file_) std::fprintf(file_, "area %.2f %.2f %.2f %.2f\n", x, y, w, h);
}

void LayoutRecord::wall(double x, double y, double w, double h) {
  if (file_) std::fprintf(file_, "wall %.2f %.2f %.2f %.2f\n", x, y, w, h);
}

void LayoutRecord::tick(char axis, double value, double pixel) {
  if (file_) std::fprintf(file_, "tick %c %.17g %.2f\n", axis, value, pixel);
}

void LayoutRecord::swatch(double x, double y, double w, double h, std::string_view label) {
  if (file_)
    std::fprintf(file_, "swatch %.2f %.2f %.2f %.2f %.*s\n", x, y, w, h, static_cast<int>(label.size()), label.data());
}

void LayoutRecord::ramp(double x, double y, double w, double h, double low, double high) {
  if (file_) std::fprintf(file_, "ramp %.2f %.2f %.2f %.2f %.17g %.17g\n", x, y, w, h, low, high);
}

bool LayoutRecord::close() {
  if (!file_) return true;
  const bool ok = !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && closed;
}

}  // namespace graph_engine
