/*
 * Opens and closes the session's document destinations by sending the server the presentation
 * message. yolgrph finds the block, has pair_of point at the identity and object fields of the
 * user, and passes that pair to open or close, which work through the pointers and so serve both
 * users alike. A non-zero identity counts as open. Nothing can be opened until the server is
 * linked to the block.
 */
#include "yol/core/graphics_switch.h"

#include <string_view>

#include "host/core/assert.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"
#include "yol/include/control_blocks.h"

namespace {
constexpr Status kBadArguments = st::make(0x80122004u);
constexpr std::string_view kDocumentKeyword = "DOCUMENT";

// Where one user keeps its destination's identity and object.
struct Pair {
  int64_t* identity;
  Object** destination;
};

Status pair_of(SessionControlBlock* b, uint32_t user, Pair* pair) {
  if (user == sessopt::statgraph) {
    *pair = Pair{&b->graphics_identity, &b->graphics_destination};
    return 0;
  }
  if (user != sessopt::static_graph) return kBadArguments;
  if (!b->static_graph) return st::no_session_block;  // the session start did not finish
  *pair = Pair{&b->static_graph->identity, &b->static_graph->destination};
  return 0;
}

Status open(SessionControlBlock* b, const Pair& pair, uint32_t user) {
  YOL_ASSERT(pair.identity && pair.destination);  // pair_of answered it
  Object* server = b->server.object;
  if (!server) return st::no_session_block;
  // The server's answers are read back by position, identity from items[3] and object from
  // items[4], so the order here must not change.
  AttributeItem items[] = {
      item_text(attr::keyword, kDocumentKeyword), item_flag(attr::internal, 1),
      item_ptr(attr::task_context, b->context), item_i64(attr::identity, 0),
      item_obj_out(attr::result_object),
  };
  Status s = send(server, sel::presentation, items);
  // A non-zero status, even one that is no failure, is passed on and leaves the user's fields as
  // they were.
  if (s != 0) return s;
  *pair.identity = items[3].v.i64;
  *pair.destination = items[4].v.obj;
  if (*pair.identity && *pair.destination) b->options |= user;
  return 0;
}

// Closes the user's own destination; the other user's stays as it is.
void close(SessionControlBlock* b, const Pair& pair, uint32_t user) {
  YOL_ASSERT(pair.identity && pair.destination);
  b->options &= ~user;
  if (Object* server = b->server.object) {
    AttributeItem items[] = {item_flag(attr::internal, 1), item_i64(attr::identity, *pair.identity),
                             item_i32(attr::close, 1)};
    // The status is ignored: the fields are cleared either way, so the next switch-on opens a new
    // destination.
    send(server, sel::presentation, std::span(items, 3));
  }
  *pair.identity = 0;
  *pair.destination = nullptr;
}
}  // namespace

Status yolgrph(SessionControlBlock* block, int32_t on, uint32_t user) {
  if (!block) block = yolggcb(nullptr);
  if (!block) return st::no_session_block;
  Pair pair{};
  if (Status s = pair_of(block, user, &pair); failed(s)) return s;
  switch (on) {
    case grswitch::on:
      if (!*pair.identity) return open(block, pair, user);
      if (*pair.destination) block->options |= user;
      return 0;
    case grswitch::off:
      if (*pair.identity) close(block, pair, user);
      return 0;
    case grswitch::restart:
      if (*pair.identity) close(block, pair, user);
      return open(block, pair, user);
    default:
      return 0;
  }
}
