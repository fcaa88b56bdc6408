// The body-style step of a render. Each destination's "Body" element receives
// the report's body style for the time of the render only: the element is
// kept aside through the main module's style snapshots before it is changed
// and put back by the render's clean-up (a section-at-a-time render keeps it
// until the next render, as it keeps its page set-up), so a destination's own
// style is never changed for good.
#include "report/client_body_style.h"

#include <algorithm>

#include "host/core/pools.h"
#include "report/client_style.h"
#include "yol/include/control_blocks.h"
#include "yol/include/routing_records.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kReportProxy = 9, kBodyStyle = 21;
constexpr char kBody[] = "Body";
constexpr int32_t kMostDestinations = 1 << 16;  // a walk of the server's list ends there

Object* attribute_object(Object* o, int32_t id) {
  AttributeItem it = item_of(static_cast<int16_t>(id), ty::object);
  if (!o || failed(send(o, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return it.v.obj;
}

DestinationRecord* open_destinations(const ClientData* d) {
  Object* server = d->adapter.yol.session ? d->adapter.yol.session->server.object : nullptr;
  AttributeItem it = item_of(attr::destination_list, ty::v64);
  if (!server || failed(send(server, sel::get_attrs, it)) || it.status != 0) return nullptr;
  return static_cast<DestinationRecord*>(it.v.ptr);
}

Status remember(Object* self, ClientData* d, StyleSnapshot* snapshot) {
  if (d->body_count == d->body_capacity) {
    const int32_t capacity = std::max(4, d->body_capacity * 2);
    auto* bigger =
        static_cast<StyleSnapshot**>(xmrealc(self->pool, d->body_snapshots, capacity * sizeof(StyleSnapshot*)));
    if (!bigger) return st::out_of_memory;
    d->body_snapshots = bigger;
    d->body_capacity = capacity;
  }
  d->body_snapshots[d->body_count++] = snapshot;
  return 0;
}

// One destination's "Body" element: kept aside, then given the body style.
Status lend(Object* self, ClientData* d, Object* element, ModelRef body_style, ModelRef report) {
  StyleSnapshot* snapshot = nullptr;
  Status s = yolv::yolssnp(element, self->pool, &snapshot);
  if (failed(s)) return s;
  if (failed(s = remember(self, d, snapshot))) {
    yolv::yolsrsp(snapshot, 0);
    return s;
  }
  return client_translate_style(self, d, body_style, report, &element);
}
}  // namespace

Status client_carry_body_style(Object* self, ClientData* d, ModelRef report) {
  client_restore_body_styles(self, d);
  int32_t depth = 0;
  if (failed(client_push_frame(d, 0, &depth))) return 0;
  const Model m = client_model(d);
  ModelRef body_style = m.ref(kReportProxy, kBodyStyle, report);
  Object* strings = d->adapter.string_manager ? d->adapter.string_manager : yolv::yolgsm();
  StringHandle body = body_style ? yolv::yolstxt(strings, kBody, static_cast<int32_t>(sizeof kBody - 1)) : nullptr;
  int32_t n = 0;
  for (DestinationRecord* r = body ? open_destinations(d) : nullptr; r && n < kMostDestinations; r = r->next, ++n) {
    Object* style = attribute_object(r->adapter.object, attr::style);
    Object* element = style ? yolv::yolgstl(style, strings, body, kBody, static_cast<int32_t>(sizeof kBody - 1))
                            : nullptr;
    if (element && failed(lend(self, d, element, body_style, report))) break;
  }
  client_pop_to(d, depth);
  return 0;
}

void client_restore_body_styles(Object* self, ClientData* d) {
  // Newest first: an element lent twice comes back as it was before the first.
  for (int32_t i = d->body_count; i-- > 0;) yolv::yolsrsp(d->body_snapshots[i], 1);
  d->body_count = 0;
  if (d->body_snapshots) pool_free(self->pool, d->body_snapshots);
  d->body_snapshots = nullptr;
  d->body_capacity = 0;
}
