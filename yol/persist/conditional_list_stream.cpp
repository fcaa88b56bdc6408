// The stored form of a conditional list (yolsgpf, yolsgrf; layout in
// conditional_lists.h).
#include "host/core/log.h"
#include "yol/persist/conditional_list_entries.h"
#include "yol/include/conditional_lists.h"
#include "yol/persist/expression_strings.h"
#include "yol/persist/property_bags.h"
#include "hostcm/tagged_stream.h"

namespace {

namespace rule {
constexpr int16_t into = 0;
constexpr int16_t as = 1;
}  // namespace rule

// Each entry takes at least its int16 rule kind: a count beyond what is left
// of the stream cannot be right.
constexpr int64_t kSmallestEntry = 2;

// What a writer answers: success as it is, a stream already reported as not
// written as it is, any other failure logged once as 0x80122019.
Status written_result(Status s) {
  if (!failed(s) || status_is(s, st::stream_not_written)) return s;
  xprrlog(0, s);
  return st::stream_not_written;
}

Status write_as_rule(const ConditionalEntry* e, IsHandle stream, StringTable* table) {
  // The object's own stream needs the string table: without one the rule
  // could not be read back.
  if (e->object && !table) return st::stream_not_written;
  int16_t index = -1;
  if (e->string) {
    if (!table) return st::stream_not_written;
    Status s = yolsstr(table, e->string, &index, 1);
    if (failed(s)) return s;
  }
  Status s = xyswrit(stream, "sss", rule::as, index, e->object ? 1 : 0);
  if (failed(s)) return st::stream_not_written;
  if (!e->object) return 0;
  return yolstob(stream, e->object, table);
}

Status write_entry(const ConditionalEntry* e, Pool* pool, IsHandle stream, StringTable* table) {
  Status s;
  if (e->string || e->object) {
    s = write_as_rule(e, stream, table);
  } else {
    s = failed(xyswrit(stream, "s", rule::into)) ? st::stream_not_written : 0;
    if (s == 0) s = yolsw(e->value, pool, stream, table, 1);
  }
  if (failed(s)) return s;
  return yolsw(e->condition, pool, stream, table, 0);
}

Status read_as_rule(ConditionalEntry* e, Pool* pool, TaggedCursor* cursor, StringTable* table) {
  int16_t index = 0;
  int16_t has_object = 0;
  Status s = cursor->read_i16(&index);
  if (s != 0) return s;
  if (index >= 0) {
    if (!table) return st::stream_unreadable;
    s = yolrstr(table, &e->string, index);
    if (failed(s)) return s;
  } else if (index != -1) {
    return st::stream_unreadable;
  }
  s = cursor->read_i16(&has_object);
  if (s != 0 || has_object == 0) return s;
  if (has_object != 1 || !table) return st::stream_unreadable;
  return yolrsob(cursor, pool, &e->object, table, nullptr, nullptr);
}

Status read_entry(ConditionalEntry* e, Pool* pool, TaggedCursor* cursor, StringTable* table) {
  int16_t kind = 0;
  Status s = cursor->read_i16(&kind);
  if (s != 0) return s;
  switch (kind) {
    case rule::as:
      s = read_as_rule(e, pool, cursor, table);
      break;
    case rule::into:
      s = yolrw(&e->value, pool, cursor, table, 1);
      break;
    default:
      s = st::stream_unreadable;
  }
  if (failed(s)) return s;
  return yolrw(&e->condition, pool, cursor, table, 0);
}

}  // namespace

Status yolsgpf(ConditionalList list, Pool* pool, IsHandle stream, StringTable* table) {
  if (!stream) return st::stream_not_written;
  int32_t count = 0;
  for (const ConditionalEntry* e = list; e; e = e->next) ++count;
  if (count > INT16_MAX) return written_result(st::bad_item);
  Status s = failed(xyswrit(stream, "s", count)) ? st::stream_not_written : 0;
  for (const ConditionalEntry* e = list; e && !failed(s); e = e->next) s = write_entry(e, pool, stream, table);
  return written_result(s);
}

Status yolsgrf(ConditionalList* head, Pool* pool, TaggedCursor* cursor, StringTable* table) {
  if (!head || !pool || !cursor) return st::stream_unreadable;
  int16_t count = 0;
  Status s = cursor->read_i16(&count);
  if (s == 0 && (count < 0 || count > cursor->remaining() / kSmallestEntry)) s = st::stream_unreadable;
  EntryAppender tail(head, pool);
  for (int16_t i = 0; i < count && !failed(s); ++i) {
    ConditionalEntry* e = tail.append(entryalloc::restored);
    if (!e) return st::out_of_memory;
    s = read_entry(e, pool, cursor, table);
  }
  return tagged_read_result(s);
}
