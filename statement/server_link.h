// The services of the destination server that are plain functions rather than
// methods: the broadcast of a request to every open destination and the
// freeing of an output path. The statement reaches them only through this
// table, which by default calls the main module's service vector; a test
// installs a table that records the calls, and nothing else changes.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "yol/include/output_paths.h"

struct ServerLink {
  // Sends a selector with items to every open destination of the server.
  Status (*broadcast)(Object* server, int32_t selector, int32_t count, AttributeItem* items);
  // Frees the chain of output-path levels whose last level the slot holds and
  // empties the slot; with no server no directory-end event is sent.
  void (*free_path)(OutputPathNode** slot, Object* server);
};

const ServerLink& server_link();
// Installs a table (null: the main module's services again).
void set_server_link(const ServerLink* link);
