/*
 * Writes one line of text per recorded item, starting with a word for the kind of item. Each
 * recording method first tests file_.get() and does nothing when that is null, so callers can
 * record without asking whether a file is open. Pixel positions and sizes are rounded to two
 * decimals.
 */
#include "graphengine/layout_record.h"

namespace graph_engine {

bool LayoutRecord::open(const std::string& path) { return file_.open(path); }

void LayoutRecord::area(double x, double y, double w, double h) {
  if (file_.get()) std::fprintf(file_.get(), "area %.2f %.2f %.2f %.2f\n", x, y, w, h);
}

void LayoutRecord::wall(double x, double y, double w, double h) {
  if (file_.get()) std::fprintf(file_.get(), "wall %.2f %.2f %.2f %.2f\n", x, y, w, h);
}

// %.17g gives enough digits to read the same double back (0.1 becomes 0.10000000000000001).
void LayoutRecord::tick(char axis, double value, double pixel) {
  if (file_.get()) std::fprintf(file_.get(), "tick %c %.17g %.2f\n", axis, value, pixel);
}

// A string_view need not end in a null, so %.*s is given its length. The text comes last, so
// blanks in it don't disturb the fields before it.
void LayoutRecord::value(char axis, double pixel, double width, std::string_view text) {
  if (file_.get())
    std::fprintf(file_.get(), "value %c %.2f %.2f %.*s\n", axis, pixel, width, static_cast<int>(text.size()), text.data());
}

void LayoutRecord::label(char axis, std::string_view text) {
  if (file_.get()) std::fprintf(file_.get(), "label %c %.*s\n", axis, static_cast<int>(text.size()), text.data());
}

void LayoutRecord::swatch(double x, double y, double w, double h, std::string_view label) {
  if (file_.get())
    std::fprintf(file_.get(), "swatch %.2f %.2f %.2f %.2f %.*s\n", x, y, w, h, static_cast<int>(label.size()), label.data());
}

void LayoutRecord::header(double x, double y, double w, double h, std::string_view text) {
  if (file_.get())
    std::fprintf(file_.get(), "header %.2f %.2f %.2f %.2f %.*s\n", x, y, w, h, static_cast<int>(text.size()), text.data());
}

void LayoutRecord::ramp(double x, double y, double w, double h, double low, double high) {
  if (file_.get()) std::fprintf(file_.get(), "ramp %.2f %.2f %.2f %.2f %.17g %.17g\n", x, y, w, h, low, high);
}

bool LayoutRecord::close() { return file_.close(); }

}  // namespace graph_engine
