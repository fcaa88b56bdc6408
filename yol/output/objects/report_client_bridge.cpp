// The report-client bridge: one BI.GIXClient per session, made by the first
// call of either service and kept in the session block's report-client
// reference. It lives in the sub-context "__YOL_GIXCLIENT" of the server's
// context; the sub-context's exit handler deletes it, so a session that ends,
// or whatever ends that context, leaves no client behind and the next call
// makes a new one.
#include "yol/output/objects/report_client_bridge.h"

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr char kBridgeContext[] = "__YOL_GIXCLIENT";
constexpr int32_t kBridgeContextLength = sizeof kBridgeContext - 1;
constexpr Status kBridgeNoSession = st::make(0x80122001u);

// The exit handler of the client's context: the session forgets the client
// before it goes.
void bridge_cleanup(TaskContext* context, int32_t handle) {
  auto* block = static_cast<SessionControlBlock*>(wtrsdata(context, handle));
  if (!block || !block->report_client.object) return;
  Object* client = block->report_client.object;
  obj_ref_unlink(&block->report_client);
  host_delete(client);
}

TaskContext* bridge_server_context(const SessionControlBlock* block) {
  const Object* server = block->server.object;
  if (server && server->pool && server->pool->owner) return server->pool->owner;
  return block->context;
}

Status bridge_make_client(SessionControlBlock* block) {
  TaskContext* sub = nullptr;
  Status s = xytrcrt(bridge_server_context(block), kBridgeContext, kBridgeContextLength, 0, &sub);
  if (failed(s)) return s;
  if (!sub) return st::out_of_memory;
  int32_t handle = 0;
  if (s = wtrscrt(sub, &handle, block, bridge_cleanup); failed(s)) {
    host_context_end(sub);
    return s;
  }
  Object* client = nullptr;
  const AttributeItem placement = item_ptr(attr::task_context, sub);
  if (s = host_new_inst("BI", "GIXClient", &client, &placement); failed(s) || !client) {
    host_context_end(sub);  // its handler finds no client to delete
    return failed(s) ? s : st::out_of_memory;
  }
  obj_ref_link(&block->report_client, client);
  return 0;
}

// The session's client, made when there is none.
Status bridge_session_client(Object** out) {
  *out = nullptr;
  SessionControlBlock* block = yoltini(host_current_context());
  if (!block) return kBridgeNoSession;
  if (!block->report_client.object) {
    if (Status s = bridge_make_client(block); failed(s)) return s;
  }
  *out = block->report_client.object;
  return 0;
}

// The services' arguments travel as positional 64-bit values.
AttributeItem bridge_word(int16_t id, void* p) {
  AttributeItem it = item_of(id, ty::v64);
  it.v.ptr = p;
  return it;
}

Status bridge_set_table(Object* client, void* table) { return send(client, sel::set_attrs, bridge_word(attr::proxy_table, table)); }
}  // namespace

Status yolgixs(void* first, int32_t selector, void* third) {
  Object* client = nullptr;
  if (Status s = bridge_session_client(&client); failed(s)) return s;
  switch (selector) {
    case sel::init: {
      if (Status s = bridge_set_table(client, third); failed(s)) return s;
      return send(client, sel::init);
    }
    case sel::term:
      return send(client, sel::term);
    case sel::render:
    case sel::render_section:
    case sel::config_dest:
      return send(client, selector, bridge_word(0, first), bridge_word(0, third));
    default:
      return 0;
  }
}

Status yolgixf(void* first, void* second) {
  Object* client = nullptr;
  if (Status s = bridge_session_client(&client); failed(s)) return s;
  Status s = bridge_set_table(client, second);
  if (failed(s)) {
    send(client, sel::term);
    return s;
  }
  if (s = send(client, sel::init); failed(s)) return s;
  s = send(client, sel::load_formats, bridge_word(0, first), bridge_word(0, second));
  send(client, sel::term);
  return s;
}
