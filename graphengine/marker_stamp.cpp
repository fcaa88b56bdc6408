/*
 * Draws filled circles on a cairo surface in one of two ways. The constructor renders the circle's
 * coverage at each sub-pixel phase, and paint blends the fitting square into an image surface's
 * pixels. For other surface types paint hands over to place, which keeps a context and a recording
 * per colour in mutable members, so even the const calls change the object.
 */
#include "graphengine/marker_stamp.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace graph_engine {

MarkerStamp::MarkerStamp(double radius, bool antialias) : radius_(radius) {
  // The two extra pixels hold the margin and the largest phase: with radius 3.5 the side is 9, and
  // the circle ends at 1 + 7 + 0.75 = 8.75.
  size_ = static_cast<int>(std::ceil(2 * radius)) + 2;
  coverage_.assign(static_cast<size_t>(kPhases * kPhases * size_ * size_), 0);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, size_, size_);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  const int stride = cairo_image_surface_get_stride(s);
  for (int py = 0; py < kPhases; ++py)
    for (int px = 0; px < kPhases; ++px) {
      // One surface serves all the phases, so the previous circle has to be wiped first.
      cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      // the centre lies at radius + 1 + phase / kPhases from the square's corner
      cairo_arc(cr, radius + 1 + static_cast<double>(px) / kPhases, radius + 1 + static_cast<double>(py) / kPhases,
                radius, 0, 2 * std::numbers::pi);
      cairo_fill(cr);
      cairo_surface_flush(s);
      const uint8_t* data = cairo_image_surface_get_data(s);
      uint8_t* out = &coverage_[static_cast<size_t>((py * kPhases + px) * size_ * size_)];
      // Cairo may pad its rows to the stride, while coverage_ is packed, so rows are copied one by
      // one.
      for (int row = 0; row < size_; ++row) std::memcpy(out + row * size_, data + row * stride, static_cast<size_t>(size_));
    }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

MarkerStamp::~MarkerStamp() {
  if (vector_) cairo_destroy(vector_);
  for (auto& [colour, recording] : recorded_) cairo_surface_destroy(recording);
}

void MarkerStamp::place(cairo_surface_t* canvas, double x, double y, Rgb c) const {
  // The context is kept while the canvas stays the same; it holds a reference to that surface
  // until it is replaced or the stamp is destroyed.
  if (!vector_ || cairo_get_target(vector_) != canvas) {
    if (vector_) cairo_destroy(vector_);
    vector_ = cairo_create(canvas);
  }
  const uint32_t key = (uint32_t{channel_byte(c.r)} << 16) | (uint32_t{channel_byte(c.g)} << 8) | channel_byte(c.b);
  // operator[] inserts a null for a new colour, and the reference lets the new recording land in
  // the map.
  cairo_surface_t*& recording = recorded_[key];
  if (!recording) {
    const cairo_rectangle_t extent{0, 0, static_cast<double>(size_), static_cast<double>(size_)};
    recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extent);
    cairo_t* cr = cairo_create(recording);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_arc(cr, radius_ + 1, radius_ + 1, radius_, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  cairo_set_source_surface(vector_, recording, x - radius_ - 1, y - radius_ - 1);
  cairo_paint(vector_);
}

void MarkerStamp::paint(cairo_surface_t* canvas, double x, double y, Rgb c) const {
  if (cairo_surface_get_type(canvas) != CAIRO_SURFACE_TYPE_IMAGE) {
    place(canvas, x, y, c);
    return;
  }
  const double left = x - radius_ - 1, top = y - radius_ - 1;
  const double fl = std::floor(left), ft = std::floor(top);
  // Written as a negated test so that a NaN is refused too, before the casts to int.
  if (!(fl > -size_ && ft > -size_ && fl < 1e6 && ft < 1e6)) return;
  // With radius 3.5 and x = 10.3, left is 5.8: the square starts at column 5 and the offset 0.8
  // gives phase 3.
  const int ox = static_cast<int>(fl), oy = static_cast<int>(ft);
  // the phase nearest the centre's sub-pixel offset
  const int phx = static_cast<int>((left - fl) * kPhases) % kPhases, phy = static_cast<int>((top - ft) * kPhases) % kPhases;
  const uint8_t* cover = &coverage_[static_cast<size_t>((phy * kPhases + phx) * size_ * size_)];
  cairo_surface_flush(canvas);
  uint8_t* data = cairo_image_surface_get_data(canvas);
  const int stride = cairo_image_surface_get_stride(canvas), width = cairo_image_surface_get_width(canvas),
            height = cairo_image_surface_get_height(canvas);
  const uint32_t cr = channel_byte(c.r), cg = channel_byte(c.g), cb = channel_byte(c.b);
  for (int j = 0; j < size_; ++j) {
    const int yy = oy + j;
    if (yy < 0 || yy >= height) continue;
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(yy) * stride);
    for (int i = 0; i < size_; ++i) {
      const int xx = ox + i;
      const uint32_t a = cover[j * size_ + i];
      if (a == 0 || xx < 0 || xx >= width) continue;
      const uint32_t p = row[xx], na = 255 - a;
      // Adding 127 before dividing by 255 rounds to the nearest integer.
      const uint32_t r = (cr * a + ((p >> 16) & 0xFF) * na + 127) / 255, g = (cg * a + ((p >> 8) & 0xFF) * na + 127) / 255,
                     b = (cb * a + (p & 0xFF) * na + 127) / 255;
      row[xx] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  // Cairo has to be told that its pixels were changed directly.
  cairo_surface_mark_dirty(canvas);
}

}  // namespace graph_engine
