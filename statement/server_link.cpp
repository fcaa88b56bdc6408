/*
 * Broadcasts and the freeing of output paths go through one replaceable table, which calls the
 * yolv service vector until set_server_link installs another.
 */
#include "statement/server_link.h"

#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace {
Status vector_broadcast(Object* server, int32_t selector, int32_t count, AttributeItem* items) {
  return yolv::yolsm(server, selector, count, items, nullptr);
}

// Without the vector's service the levels are only given back to their pool.
void vector_free_path(OutputPathNode** slot, Object* server) {
  if (!slot || !*slot) return;
  if (yolv::slot(&YolVector::yoldelp)) {
    yolv::yoldelp(slot, server);
    return;
  }
  // The slot is emptied first, and each parent is read before its node returns to the pool it came
  // from.
  OutputPathNode* node = *slot;
  *slot = nullptr;
  while (node) {
    OutputPathNode* parent = node->parent;
    pool_free(node->pool, node);
    node = parent;
  }
}

constexpr ServerLink kVectorLink = {vector_broadcast, vector_free_path};
const ServerLink* g_link = &kVectorLink;
}  // namespace

const ServerLink& server_link() { return *g_link; }
void set_server_link(const ServerLink* link) { g_link = link ? link : &kVectorLink; }
