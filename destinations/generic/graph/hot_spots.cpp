// Collecting the link regions of a replayed graph.
#include "destinations/generic/include/graph/hot_spots.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/graphics/graph_library.h"
#include "host/core/log.h"
#include "host/core/pools.h"

namespace {
constexpr Status kCollectFailed = st::make(0x80000000u);
constexpr double kMostPoints = 100;  // the most points a region may have

void leave_out(const char* why) { host_log_note(std::string("A link region of the graph is left out: ") + why + "."); }
}  // namespace

// Copies one region into the collector's pool and links it to the list. An unusable region is
// logged and skipped with status 0; a missing pool or a failed allocation gives kCollectFailed,
// and the list stays unchanged either way.
Status ggwbout(GraphHotSpot* region) {
  if (!region || !region->collector || !region->collector->pool) return kCollectFailed;
  const double count = region->point_count;
  const double length = region->text_length;
  // Checked as a double, since converting NaN or an out-of-range value to int32_t is undefined. A
  // count of 2.7 passes and is cut to 2.
  if (!std::isfinite(count) || count < 1 || count > kMostPoints) {
    leave_out("its number of points is not between 1 and 100");
    return 0;
  }
  if (!std::isfinite(length) || length < 1 || !region->text) {
    leave_out("it has no link text");
    return 0;
  }
  const auto n = static_cast<int32_t>(count);
  const auto text_length = static_cast<int32_t>(length);
  GraphWebOutput* c = region->collector;
  // The points share the record's block, two doubles each: 3 points need 48 bytes from the offset
  // of `points`.
  const int64_t size = int64_t{offsetof(HotSpot, points)} + int64_t{2} * n * int64_t{sizeof(double)};
  auto* spot = static_cast<HotSpot*>(pool_alloc(c->pool, size));
  if (!spot) return kCollectFailed;
  spot->text = static_cast<char*>(pool_alloc(c->pool, int64_t{text_length} + 1));
  if (!spot->text) {
    // Not yet linked, so hot_spots_release would never find this record.
    pool_free(c->pool, spot);
    return kCollectFailed;
  }
  std::memcpy(spot->text, region->text, static_cast<size_t>(text_length));
  spot->text[text_length] = '\0';
  spot->text_length = text_length;
  spot->point_count = n;
  std::memcpy(spot->shape, region->shape, sizeof spot->shape);
  std::memcpy(hot_spot_points(spot), region->points, sizeof(double) * 2 * static_cast<size_t>(n));
  // Linked in front once filled, so the list runs from the newest region to the oldest.
  spot->next = static_cast<HotSpot*>(c->head);
  c->head = spot;
  return 0;
}

HotSpot* hot_spots_of(const GraphWebOutput& collector) { return static_cast<HotSpot*>(collector.head); }

void hot_spots_release(GraphWebOutput* collector) {
  HotSpot* spot = hot_spots_of(*collector);
  while (spot) {
    // Read before the record holding it is freed.
    HotSpot* next = spot->next;
    pool_free(collector->pool, spot->text);
    pool_free(collector->pool, spot);
    spot = next;
  }
  // A second release then finds an empty list.
  collector->head = nullptr;
}
