// Statistical graphics: a document destination of the kind "DOCUMENT" that the
// session opens for itself through its destination server. Two users switch it
// independently, each with its own bit of the session option flags and its own
// destination: statistical graphics (sessopt::statgraph) and the static graph
// document (sessopt::static_graph).
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct SessionControlBlock;

namespace grswitch {
constexpr int32_t off = 0;
constexpr int32_t on = 1;
constexpr int32_t restart = -1;  // close the user's destination (when open) and open it again
}  // namespace grswitch

// Switches graphics for one user (0x20 or 0x4000) of the session (null: the
// current task's). Switching on opens the user's destination unless it is open;
// switching off closes it. Another switch value does nothing. 0, the server's
// status when it opened nothing, or a failure for a bad user bit or a session
// without a server.
Status yolgrph(SessionControlBlock* block, int32_t on, uint32_t user);
