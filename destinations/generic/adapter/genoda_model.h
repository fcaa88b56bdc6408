// What the report-element methods of GENDOC.ODA share: the session's report
// client and its model, the client's local frames, and the styles it hands
// out (ours to delete).
#pragma once
#include <span>

#include "destinations/generic/adapter/genoda_internal.h"
#include "report/include/model_access.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace genoda_model {

// The session's report client and the model behind it.
struct Client {
  Object* object = nullptr;
  Model model{nullptr};
};

inline Client client_of() {
  Client c;
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  c.object = b ? b->report_client.object : nullptr;
  if (!c.object) return c;
  AttributeItem ask = item_of(attr::proxy_table, 0);
  if (!failed(send(c.object, sel::get_attrs, ask))) c.model = Model(static_cast<void* const*>(ask.v.ptr));
  return c;
}

// A local reference frame of the client, closed when it goes; with a token
// the close names the frame, so frames a failed step left open close too.
struct LocalFrame {
  LocalFrame(Object* client, bool with_token) : client_(client), token_(with_token) {
    AttributeItem depth = item_i32(attr::frame_depth, 0);
    status = with_token ? send(client, sel::push_local_frame, depth) : send(client, sel::push_local_frame);
    depth_ = depth.v.i32;
  }
  ~LocalFrame() {
    if (failed(status)) return;
    if (token_) send(client_, sel::pop_local_frame, item_i32(attr::frame_depth, depth_));
    else send(client_, sel::pop_local_frame);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  Status status = 0;

 private:
  Object* client_;
  bool token_;
  int32_t depth_ = 0;
};

inline AttributeItem model_item(int16_t id, ModelRef r) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = r;
  return it;
}

// The client's style for a model element; null when it resolves none.
struct OwnedStyle {
  ~OwnedStyle() {
    if (object) host_delete(object);
  }
  Object* object = nullptr;
};

inline Status resolve_style(Object* client, Object* self, ModelRef element, OwnedStyle* out) {
  AttributeItem in[3] = {model_item(0, element), item_obj(0, nullptr), item_ptr(attr::pool, self->pool)};
  Status s = send(client, sel::resolve_style, std::span<AttributeItem>(in));
  out->object = in[1].v.obj;
  return s;
}

}  // namespace genoda_model
