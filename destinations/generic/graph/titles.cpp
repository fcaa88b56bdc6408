// Removing the titles and footnotes of a replayed graph segment, for
// destinations that write them themselves: the title and footnote elements
// are marked deleted, the frame's freed sides move to the graph's edges, and
// what is left is shifted and stretched over the whole graph.
#include <cmath>
#include <vector>

#include "destinations/generic/graph/graph.h"
#include "gap/gap.h"

namespace {
constexpr int32_t kRemoveTitles = 1;
constexpr int32_t kRemoveFootnotes = 2;

bool is_title(const GraphElement& e) {
  const int32_t k = e.kind & gseg::title_mask;
  return k == gseg::title || k == gseg::title_alt;
}
bool is_footnote(const GraphElement& e) { return (e.kind & gseg::title_mask) == gseg::footnote; }

struct Bounds {
  double left, bottom, right, top;
};

Bounds frame_bounds(const GraphElement& frame) {
  Bounds b{0, 0, 0, 0};
  if (frame.points.size() < 2) return b;
  b = {frame.points[0], frame.points[1], frame.points[0], frame.points[1]};
  for (size_t i = 2; i + 1 < frame.points.size(); i += 2) {
    b.left = std::min(b.left, frame.points[i]);
    b.right = std::max(b.right, frame.points[i]);
    b.bottom = std::min(b.bottom, frame.points[i + 1]);
    b.top = std::max(b.top, frame.points[i + 1]);
  }
  return b;
}

// The area element is given the frame's outline: after the shift and stretch
// below, a removed side of the frame lies on the graph's edge and the other
// sides follow the frame.
void rebuild_area(GraphElement* area, const Bounds& f) {
  area->points = {f.left, f.bottom, f.right, f.bottom, f.right, f.top, f.left, f.top, f.left, f.bottom};
}

int16_t short_of(double v) {
  if (!(v >= -32768.0 && v <= 32767.0)) return 0;
  return static_cast<int16_t>(v);
}
}  // namespace

float delete_titles_footnotes(TaskContext* context, int32_t mode, double scale_x, double scale_y, double shift_x,
                              double shift_y) {
  SubLibraryAnchor* anchor = ggxget(context);
  GraphSegment* s = anchor ? anchor->segment : nullptr;
  if (!s || s->elements.empty()) return 0;
  GraphElement* frame = nullptr;
  GraphElement* area = nullptr;
  for (GraphElement& e : s->elements) {
    if (((mode & kRemoveTitles) && is_title(e)) || ((mode & kRemoveFootnotes) && is_footnote(e))) {
      e.flags |= gseg::deleted;
      gtrmark(s, &e, gseg::mark_changed);
    } else if ((e.kind & gseg::frame_mask) == gseg::frame) {
      frame = &e;
    } else if ((e.kind & gseg::frame_mask) == gseg::area) {
      area = &e;
    }
  }
  if (!frame || mode == 0) return 0;
  const Bounds f = frame_bounds(*frame);
  const bool keeps_box = (s->flags & gseg::keep_box) != 0;
  if (area) {
    area->flags |= gseg::deleted;
    gtrmark(s, area, gseg::mark_changed);
    if (keeps_box) gtrrbox(s);
    area->flags &= ~gseg::deleted;
    gtrmark(s, area, gseg::mark_changed);
    rebuild_area(area, f);
  } else if (keeps_box) {
    gtrrbox(s);
  }
  double last = 0;
  if (mode & kRemoveFootnotes)
    last = gedaply(s, {{gseg::shift_x, std::trunc(shift_x), 0}, {gseg::shift_y, std::trunc(shift_y - f.bottom), 0}});
  // What is left reaches from the frame's bottom (footnotes removed, and
  // shifted down to the edge) or the graph's bottom, up to the frame's top
  // (titles removed) or the graph's top; it is stretched over the full height.
  // With both removed that is the frame's height, with the footnotes alone the
  // height left below the titles. A frame without width, or nothing left, is
  // not stretched.
  const double width = f.right - f.left;
  const double rest = ((mode & kRemoveTitles) ? f.top : s->height) - ((mode & kRemoveFootnotes) ? f.bottom : 0);
  const double sx = width > 0 ? s->width / width * scale_x : 0;
  const double sy = rest > 0 ? s->height / rest * scale_y : 0;
  if (sx > 0 && sy > 0) {
    last = gedaply(s, {{gseg::scale, sx, sy}});
    if (anchor) {
      GraphScaleOptions& o = anchor->options;
      o.scale_x /= sx;
      o.scale_y /= sy;
      o.text_height = short_of(o.text_height / sy);
      o.text_width = short_of(o.text_width / sx);
    }
  }
  return static_cast<float>(last);
}

GraphSegment* scale_grseg(GraphSegment* segment, double scale_x, double scale_y, double shift_x, double shift_y) {
  if (!segment) return segment;
  gedaply(segment, {{gseg::shift_x, shift_x, 0}, {gseg::shift_y, shift_y, 0}});
  gedaply(segment, {{gseg::scale, scale_x, scale_y}});
  return segment;
}
