// yoldelp: releasing output-path levels, deepest first, each announced as the
// end of its directory when a server is given.
#include "yol/output/server/path_release.h"

#include "host/core/attribute.h"
#include "host/core/ids.h"
#include "yol/output/server/broadcast.h"

void release_level(OutputPathNode* node, Object* server) {
  if (server) {
    AttributeItem level = item_ptr(0, node);
    // Sent before anything is unlinked, so receivers can still follow the level's parent and owned
    // object.
    yolsm(server, -sel::dirf, 1, &level, nullptr);
  }
  if (node->parent && !(node->flags & pathflag::detached) && node->parent->child == node)
    node->parent->child = nullptr;
  if (Object* owned = node->owned) {
    // Cleared before the delete, so the node no longer leads to an object being destroyed.
    node->owned = nullptr;
    call_fixed(owned, owned->cls, sel::delete_, 0, nullptr);
  }
  pool_free(node->pool, node);
}

namespace {
// With A over B over C, a call on A frees C, then B, and leaves A.
void release_below(OutputPathNode* node, Object* server) {
  if (OutputPathNode* child = node->child) {
    release_below(child, server);
    release_level(child, server);
    // release_level skips this link for a detached child, which would leave it pointing at freed
    // memory.
    node->child = nullptr;
  }
}
}  // namespace

void yoldelp(OutputPathNode** slot, Object* server) {
  if (!slot || !*slot) return;
  OutputPathNode* node = *slot;
  release_below(node, server);
  release_level(node, server);
  *slot = nullptr;
}
