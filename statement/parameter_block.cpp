// The request the statement collects: at most 40 items, whose texts live in
// the object's own area or, for the texts copied whole, in its pool until the
// next reset. A request that would need more is refused without writing past
// its items: the statement fails, the session goes on.
#include <cstring>
#include <string>

#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "statement/actions.h"
#include "statement/server_link.h"

namespace {
constexpr int32_t kNumberTable = 580;
constexpr int32_t kNumberOutOfRange = 92;
constexpr int32_t kTextCut = 93;

// Setting the count to 0 makes a second call free nothing, which matters because both block_reset
// and statement_release come here.
void free_copied(StatementData* d, Pool* pool) {
  for (int32_t i = 0; i < d->copied_count; ++i) pool_free(pool, d->copied[i]);
  d->copied_count = 0;
}
}  // namespace

// Returns the block to its empty state between requests. The copied texts are freed together with
// the items that point at them. The path, the entry's options and the lists are not released here;
// statement_release does that.
void block_reset(StatementData* d, Pool* pool) {
  free_copied(d, pool);
  std::memset(d->items, 0, sizeof d->items);
  d->count = 0;
  d->texts_used = 0;
  d->dest_name_length = 0;
  std::memset(d->files, 0, sizeof d->files);
  d->file_code = 1;
  d->file_item = -1;
  d->list_empty[0] = d->list_empty[1] = 1;
  std::memset(d->doc_library, ' ', sizeof d->doc_library - 1);
  d->doc_library[8] = '\0';
  d->doc_member[0] = '\0';
  d->doc_access = 0;
  d->catalog.length = 0;
  d->xpopt_number = 0;
  // -1 means that no number is in use, so the first size option takes slot 0.
  d->number_counter = -1;
  d->entry.flags = 0;
}

bool block_add(StatementData* d, const AttributeItem& item) {
  YOL_ASSERT(d->count >= 0 && d->count <= kBlockItems);
  if (d->count >= kBlockItems) return false;
  d->items[d->count++] = item;
  return true;
}

bool block_add_i32(StatementData* d, int16_t id, int32_t value) { return block_add(d, item_i32(id, value)); }

// The text is cut to kTextMax and placed in the object's text area, and the item views it there
// without a terminator. Room for both the item and the text is tested before anything is written,
// so a refusal leaves the block unchanged.
bool block_add_text(StatementData* d, int16_t id, std::string_view text) {
  if (text.size() > static_cast<size_t>(kTextMax)) text = text.substr(0, kTextMax);
  if (d->count >= kBlockItems || d->texts_used + size32(text.size()) > kTextArea) return false;
  char* at = d->texts + d->texts_used;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  d->texts_used += size32(text.size());
  return block_add(d, item_text(id, std::string_view(at, text.size())));
}

// Records a pool block so that free_copied gives it back later; on false the caller still owns it.
bool block_keep(StatementData* d, void* block) {
  if (d->copied_count >= kCopiedMax) return false;
  d->copied[d->copied_count++] = block;
  return true;
}

Status block_add_copy(StatementData* d, Pool* pool, int16_t id, std::string_view text) {
  // Both limits are tested before memory is taken, so block_keep and block_add below cannot
  // refuse. That is why their results are not looked at, and why no copy can be left without an
  // owner.
  if (d->count >= kBlockItems || d->copied_count >= kCopiedMax) return stmtst::block_full;
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return st::out_of_memory;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  block_keep(d, copy);
  block_add(d, item_text(id, std::string_view(copy, text.size())));
  return 0;
}

// The shared end for a request that does not fit: it logs, fails the statement and returns the
// status, so callers can return its result directly.
Status block_full(const ActionCall& c) {
  xebug("YOL Statement PBLOCK overflow");
  host_log_error("The output statement asks for more than one request can hold; it is not carried out.");
  c.fail();
  return stmtst::block_full;
}

// The extra items are those the caller has written just past count. With count 5 and extra 3 the
// method receives 8 items, and count is still 5 afterwards. Without a server nothing is sent and
// the result is 0.
Status block_send(const ActionCall& c, int32_t selector, int32_t extra) {
  Object* server = c.server();
  if (!server) return 0;
  YOL_ASSERT(c.d->count + extra <= kBlockItems);
  return send(server, selector, std::span<AttributeItem>(c.d->items, static_cast<size_t>(c.d->count + extra)));
}

void statement_release(StatementData* d, Pool* pool) {
  free_copied(d, pool);
  drop_path(d);
  pool_free(pool, d->entry.options);
  d->entry.options = nullptr;
  for (AttributeList& list : d->lists) {
    for (int32_t i = 0; i < list.count; ++i) {
      // The strings go first, because they are reached through the entries array that is freed
      // after the loop.
      pool_free(pool, const_cast<char*>(list.entries[i].name));
      pool_free(pool, const_cast<char*>(list.entries[i].value));
    }
    pool_free(pool, list.entries);
    list = AttributeList{0, 0, nullptr};
  }
}

bool token_int32(const ActionCall& c, int32_t* value) {
  *value = 0;
  // A missing token counts as the number 0 and is no failure.
  if (!c.token) return true;
  // The fraction is dropped towards zero, so -3.7 becomes -3 and 2147483647.5 still passes as
  // 2147483647. 2147483648 is refused, as is a NaN, which fails both comparisons.
  const double n = c.token->number;
  // Compared as doubles: the conversion of a number out of range is undefined.
  if (n >= -2147483648.0 && n < 2147483648.0) {
    *value = static_cast<int32_t>(n);
    return true;
  }
  xpmlog(kNumberTable, kNumberOutOfRange,
         {c.token->text, std::to_string(position_line(c.token->position)),
          std::to_string(position_column(c.token->position))});
  c.fail();
  return false;
}

// Logs a message about an overlong text but returns it whole; the cut itself is made in
// block_add_text.
std::string_view bounded_text(const ActionCall& c, std::string_view text) {
  if (text.size() > static_cast<size_t>(kTextMax) && c.token)
    xpmlog(kNumberTable, kTextCut,
           {std::to_string(position_line(c.token->position)), std::to_string(position_column(c.token->position)),
            std::to_string(text.size()), std::to_string(kTextMax)});
  return text;
}
