// The graphics library's contexts, player and editing services, and the
// module installs (host/graphics/graph_library.h).
#include "host/graphics/graph_library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "host/graphics/draw_device.h"
#include "host/stores/files.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"

namespace {
// Replays a segment onto a drawing device or into an image, edits segments in place, and keeps a
// record of module installs. A replay needs a context from ggznew, an anchor tied to it by gginit
// and a segment put on that anchor by ggbtbl; ggplay then follows these pointers and picks the
// output. Contexts and anchors only borrow what they point to, so the caller keeps it alive. The
// install record and its test switches are one process-wide state, reached under its mutex.
struct InstallState {
  std::mutex mutex;
  std::vector<std::string> installs;
  std::set<std::string> failing;
  bool fail_exit = false;
};

// The static is built on first use; the caller must lock its mutex before touching the other
// fields.
InstallState& installs() {
  static InstallState s;
  return s;
}

std::string module_key(std::string_view module) {
  std::string m(module);
  // Only trailing blanks go: for "abc  " the last other character is at 2 and the erase starts at
  // 3. An all-blank name gives npos, which plus 1 wraps to 0 and empties the string.
  m.erase(m.find_last_not_of(' ') + 1);
  for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return m;
}

// The extent of an element's points: left, bottom, right, top.
bool element_bounds(const GraphElement& e, double b[4]) {
  // Without a full point the result is false and b stays unset, so callers must test the result
  // before reading b.
  if (e.points.size() < 2) return false;
  b[0] = b[2] = e.points[0];
  b[1] = b[3] = e.points[1];
  for (size_t i = 2; i + 1 < e.points.size(); i += 2) {
    b[0] = std::min(b[0], e.points[i]);
    b[2] = std::max(b[2], e.points[i]);
    b[1] = std::min(b[1], e.points[i + 1]);
    b[3] = std::max(b[3], e.points[i + 1]);
  }
  return true;
}

// Converting a double outside the int32 range is undefined in C++, so such values are pinned to
// the nearest limit and a NaN to the upper one. Others are cut towards zero: 12.9 gives 12.
int32_t device_unit(double v) {
  if (v != v) return std::numeric_limits<int32_t>::max();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Draws every element that is left as the rectangle over its points, the
// graph's top edge at the device's top.
Status play_on_device(const GraphSegment& s, PrinterDevice* device) {
  for (const GraphElement& e : s.elements) {
    double b[4];
    if ((e.flags & gseg::deleted) || !element_bounds(e, b)) continue;
    // The y axis is flipped here: in a graph of height 100, an element from y 30 to 80 gets top 20
    // and, below, height 70 - 20 = 50.
    const int32_t left = device_unit(b[0]), top = device_unit(s.height - b[3]);
    // Corners near the ends of the device's range make an extent that no
    // device unit holds: the element is refused, not drawn wrapped around.
    int32_t width = 0, height = 0;
    // The subtraction runs in 64 bits because the full range, 2147483647 - (-2147483648) =
    // 4294967295, would overflow int32. The right edge is never below the left, so the unsigned
    // cast meets no negative value.
    Status r = narrow_size(static_cast<uint64_t>(int64_t{device_unit(b[2])} - left), "a graph element's width", &width);
    if (!failed(r))
      r = narrow_size(static_cast<uint64_t>(int64_t{device_unit(s.height - b[1])} - top), "a graph element's height",
                      &height);
    if (!failed(r)) r = yugrect(device, left, top, width, height, e.kind);
    if (failed(r)) return r;
  }
  return 0;
}

// Reports the elements that carry a link, in element order, in image pixels.
Status report_hot_spots(const GraphSegment& s, const GraphContext& c) {
  if (!c.web || !c.web->callback || s.width <= 0 || s.height <= 0) return 0;
  const double fx = c.image_width / s.width, fy = c.image_height / s.height;
  for (const GraphElement& e : s.elements) {
    if ((e.flags & gseg::deleted) || e.link.empty() || e.points.size() < 4) continue;
    GraphHotSpot spot{};
    // The record has room for 200 doubles, so points after the hundredth are left out.
    const size_t n = std::min<size_t>(e.points.size() / 2, 100);
    spot.point_count = static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
      spot.points[2 * i] = e.points[2 * i] * fx;
      spot.points[2 * i + 1] = (s.height - e.points[2 * i + 1]) * fy;
    }
    // The shape field has four bytes and no terminator. Two points are taken as opposite corners
    // of a rectangle, three or more as a polygon.
    std::memcpy(spot.shape, n == 2 ? "RECT" : "POLY", 4);
    // The text still belongs to the segment and the record lives on this stack frame, so a
    // callback must copy what it wants to keep.
    spot.text = e.link.data();
    spot.text_length = static_cast<double>(e.link.size());
    spot.collector = c.web;
    Status r = c.web->callback(&spot);
    if (failed(r)) return r;
  }
  return 0;
}
}  // namespace

Status ggznew(std::string_view device, GraphContext** out) {
  if (!out) return st::bad_item;
  auto* c = new GraphContext;
  // At most 8 of the 9 zero-initialised bytes are filled, which leaves the name terminated.
  const size_t n = std::min<size_t>(device.size(), 8);
  for (size_t i = 0; i < n; ++i) c->device[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(device[i])));
  for (size_t i = n; i > 0 && c->device[i - 1] == ' '; --i) c->device[i - 1] = 0;
  *out = c;
  return 0;
}

// The anchor, device and web-output record are plain pointers and are not released with the
// context.
void ggzfree(GraphContext* context) { delete context; }

Status gginit(GraphContext* context, SubLibraryAnchor* anchor) {
  if (!context) return st::bad_item;
  context->anchor = anchor;
  return 0;
}

Status ggzrst(SubLibraryAnchor* anchor, int32_t) {
  if (!anchor) return st::bad_item;
  ++anchor->resets;
  return 0;
}

Status ggsop(GraphContext* context) {
  if (!context) return st::bad_item;
  context->options_set = true;
  return 0;
}

Status ggplini(GraphContext* context) {
  if (!context) return st::bad_item;
  context->player = true;
  return 0;
}

Status ggadcat(GraphContext* context, std::string_view library, std::string_view catalog, int32_t) {
  if (!context || library.empty() || catalog.empty()) return graph_st::no_catalog;
  context->library = library;
  context->catalog = catalog;
  context->catalog_attached = true;
  return 0;
}

// A null segment is accepted and clears the anchor; ggplay then answers no_segment.
Status ggbtbl(SubLibraryAnchor* anchor, GraphSegment* segment) {
  if (!anchor) return st::bad_item;
  anchor->segment = segment;
  return 0;
}

Status ggplay(GraphContext* context) {
  if (!context || !context->anchor || !context->anchor->segment) return graph_st::no_segment;
  const GraphSegment& s = *context->anchor->segment;
  // A drawing device takes precedence: with one set, no image is written and no hot spot reported.
  if (context->device_out) return play_on_device(s, context->device_out);
  if (context->image_kind == gseg::image_png && !context->image_file.empty()) {
    Status r = host_graph_write_png(s, *context);
    // A failed image write ends the replay before any hot spot reaches the callback.
    if (failed(r)) return r;
  }
  return report_hot_spots(s, *context);
}

// The sub-library's anchor record goes with its sub-context's pool; nothing
// else is held.
void ggstop(TaskContext*, int32_t) {}
void ggterm(TaskContext*, int32_t) {}

Status gtrmark(GraphSegment* segment, GraphElement* element, int32_t code) {
  if (!segment || !element) return st::bad_item;
  if (code == gseg::mark_changed) ++element->marks;
  return 0;
}

Status gtrrbox(GraphSegment* segment) {
  if (!segment) return st::bad_item;
  bool any = false;
  double box[4] = {0, 0, 0, 0};
  for (const GraphElement& e : segment->elements) {
    double b[4];
    if ((e.flags & gseg::deleted) || !element_bounds(e, b)) continue;
    // The first box is copied whole, because merging it with the initial zeros would turn 10, 20,
    // 30, 40 into 0, 0, 30, 40.
    if (!any) std::copy(b, b + 4, box);
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
    any = true;
  }
  segment->has_box = any;
  std::copy(box, box + 4, segment->box);
  return 0;
}

double gedaply(GraphSegment* segment, const std::vector<GraphEdit>& edits) {
  double last = 0;
  if (!segment) return last;
  // Edits work on the result of those before them, so order matters: x 10 shifted by 5 and scaled
  // by 2 gives 30, the other way round 25.
  for (const GraphEdit& ed : edits) {
    segment->edits.push_back(ed.code);
    for (GraphElement& e : segment->elements) {
      if (e.flags & gseg::deleted) continue;
      for (size_t i = 0; i + 1 < e.points.size(); i += 2) {
        // Both shifts take their amount from ed.x; ed.y counts only for scale, which multiplies
        // about the origin.
        if (ed.code == gseg::shift_x) e.points[i] += ed.x;
        else if (ed.code == gseg::shift_y) e.points[i + 1] += ed.x;
        else if (ed.code == gseg::scale) {
          e.points[i] *= ed.x;
          e.points[i + 1] *= ed.y;
        }
      }
    }
    last = ed.code == gseg::scale ? ed.y : ed.x;
  }
  // The points have moved, so a box that was already computed is renewed; a segment without one
  // does not gain one.
  if (segment->has_box) gtrrbox(segment);
  return last;
}

Status wiinstl(int32_t, std::string_view module, int32_t) {
  InstallState& s = installs();
  std::lock_guard lock(s.mutex);
  const std::string key = module_key(module);
  // A refused module is not added to the list, while repeated successful installs each add an
  // entry.
  if (s.failing.count(key)) return graph_st::not_installed;
  s.installs.push_back(key);
  return 0;
}

// The inner block releases the mutex before wtrscrt is called, so the registration does not run
// under the lock.
Status xytexit(TaskContext* context, void (*handler)(TaskContext*, int32_t)) {
  {
    InstallState& s = installs();
    std::lock_guard lock(s.mutex);
    if (s.fail_exit) return graph_st::no_exit;
  }
  if (!context) return graph_st::no_exit;
  int32_t handle = 0;
  return wtrscrt(context, &handle, nullptr, handler);
}

std::vector<std::string> host_graph_installs() {
  InstallState& s = installs();
  // The copy is made under the lock, so the caller can walk it while other threads install.
  std::lock_guard lock(s.mutex);
  return s.installs;
}

void host_graph_clear_installs() {
  InstallState& s = installs();
  std::lock_guard lock(s.mutex);
  s.installs.clear();
  s.failing.clear();
  s.fail_exit = false;
}

void host_graph_fail_install(std::string_view module) {
  InstallState& s = installs();
  std::lock_guard lock(s.mutex);
  s.failing.insert(module_key(module));
}

void host_graph_fail_task_exit(bool fail) {
  InstallState& s = installs();
  std::lock_guard lock(s.mutex);
  s.fail_exit = fail;
}
