// Reading a member's rows: the table helper puts the next stored row in the
// data object's row, and each selected variable is converted into the row
// the host reads (numbers as doubles, texts cut or blank-padded to the
// variable's length). Rows are read a block at a time under one hold of the
// document's lock; a change to the document before the next row is handed
// on sends the reader back to the entry first.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "destinations/document/engine/engine_internal.h"
#include "host/formats/formats.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"

namespace edoc {
namespace {
template <class T>
double integer_at(const uint8_t* at) {
  T value{};
  std::memcpy(&value, at, sizeof value);
  return static_cast<double>(value);
}

// A double column narrower than 8 bytes keeps the value cut to its width.
double number_at(const uint8_t* at, int32_t width) {
  if (width < 8) return wzrftrc(at, width);
  double value = 0;
  std::memcpy(&value, at, 8);
  return value;
}

void put_text(std::string_view text, const Variable& v, uint8_t* to) {
  const size_t n = std::min(text.size(), size_t(v.length));
  std::memcpy(to, text.data(), n);
  std::memset(to + n, ' ', size_t(v.length) - n);
}

// The text of a text column in the data object's row: its counted length
// before it, or up to its first zero byte.
std::string_view text_at(const uint8_t* at, const ColumnRecord* c) {
  int32_t length = c->width;
  if (c->type == coltype::counted) std::memcpy(&length, at - 4, 4);
  length = std::clamp(length, 0, c->width);
  const auto* text = reinterpret_cast<const char*>(at);
  return {text, strnlen(text, size_t(length))};
}

// Rows read ahead at most: the lock is held no longer than this many take.
constexpr size_t kBlockBytes = size_t{64} << 10;
constexpr int32_t kBlockRows = 256;

Status convert(MemberBlock* m, const Variable& v, uint8_t* row) {
  const ColumnRecord* c = v.column;
  const uint8_t* at = m->source.data() + c->row_offset;
  uint8_t* to = row + v.offset;
  double number = 0;
  switch (c->type) {
    case coltype::byte: put_text({reinterpret_cast<const char*>(at), size_t(std::min(c->width, v.length))}, v, to); return 0;
    case coltype::counted:
    case coltype::zero_text: put_text(text_at(at, c), v, to); return 0;
    case coltype::handle: {
      StringHandle h = nullptr;
      std::memcpy(&h, at, sizeof h);
      put_text(handle_text(m->library->strings, h), v, to);
      return 0;
    }
    case coltype::i16: number = integer_at<int16_t>(at); break;
    case coltype::i32: number = integer_at<int32_t>(at); break;
    case coltype::i64: number = integer_at<int64_t>(at); break;
    case coltype::number: number = number_at(at, c->width); break;
    default:
      host_log_error("The column " + v.name + " of " + m->library->libref + "." + m->path +
                     " holds values of a type that cannot be read as a variable.");
      return eng_st::bad_type;
  }
  std::memcpy(to, &number, sizeof number);
  return 0;
}

// The document's lock while a block of rows is read: no other task changes
// the entry meanwhile.
class RowLock {
 public:
  explicit RowLock(MemberBlock* m) : m_(m), document_(m->document.object) {
    AttributeItem got[] = {item_of(attr::positional, ty::i64), item_of(attr::positional, ty::pointer)};
    status_ = document_ && m->lock ? xobcall(document_, m->lock, m->lock_context, 2, got) : eng_st::no_member;
    changes_ = got[0].v.i64;
    if (!failed(status_) && got[1].type == ty::pointer)
      m->change_count = static_cast<const std::atomic<int64_t>*>(got[1].v.ptr);
  }
  ~RowLock() {
    if (!failed(status_)) xobcall(document_, m_->unlock, m_->unlock_context, 0, nullptr);
  }
  RowLock(const RowLock&) = delete;
  RowLock& operator=(const RowLock&) = delete;
  Status status() const { return status_; }
  int64_t changes() const { return changes_; }

 private:
  MemberBlock* m_;
  Object* document_;
  Status status_ = 0;
  int64_t changes_ = 0;
};

// After a change to the document, the entry must still be there and a
// stored table; else the member dies.
Status check_entry(MemberBlock* m, int64_t changes) {
  if (changes == m->changes_seen) return 0;
  EntryFacts facts;
  if (failed(entry_facts(m->document.object, m->path, &facts)) || !(facts.kinds & kTableKinds)) {
    m->dead = true;
    return eng_st::no_member;
  }
  m->changes_seen = changes;
  return 0;
}

// The entry looked at again under the lock when the document changed since
// it was last checked; rows read before the change stay good to hand on.
Status check_again(MemberBlock* m) {
  if (m->document.object && m->change_count && m->change_count->load() == m->changes_seen) return 0;
  const RowLock lock(m);
  if (failed(lock.status())) return eng_st::no_member;
  return check_entry(m, lock.changes());
}

// One stored row from the helper, converted into `row`; eng_st::end past the last.
Status fetch_row(MemberBlock* m, uint8_t* row) {
  AttributeItem items[] = {item_of(attr::at_end, ty::i32), item_ptr(attr::buffer, m->source.data())};
  Status s = xobcall(m->helper, m->next, m->next_context, 2, items);
  // A stored row that cannot be read ends nothing partly: the member is no
  // longer readable.
  if (failed(s)) return eng_st::no_member;
  if (items[0].v.i32 != 0 || m->rows_fetched >= static_cast<int64_t>(m->rows)) return eng_st::end;
  ++m->rows_fetched;
  for (const Variable& v : m->variables)
    if (v.selected && failed(s = convert(m, v, row))) return s;
  return 0;
}

// The next rows read ahead under one hold of the lock; what ends them (the
// last row, a failure) is kept to be answered once they are handed on.
Status read_block(MemberBlock* m) {
  const RowLock lock(m);
  if (failed(lock.status())) return eng_st::no_member;
  if (Status s = check_entry(m, lock.changes()); failed(s)) return s;
  const size_t length = std::max<size_t>(m->row.size(), 1);
  const int32_t most = static_cast<int32_t>(std::clamp<size_t>(kBlockBytes / length, 1, kBlockRows));
  m->block.resize(length * size_t(most));
  m->block_rows = m->block_next = 0;
  while (m->block_rows < most) {
    const Status s = fetch_row(m, m->block.data() + length * size_t(m->block_rows));
    if (s != 0) {
      m->block_after = s;
      break;
    }
    ++m->block_rows;
  }
  return 0;
}
}  // namespace

void forget_block(MemberBlock* m) {
  m->block_rows = m->block_next = 0;
  m->block_after = 0;
  m->current_row = nullptr;
  m->rows_fetched = m->rows_read = 0;
  m->at_end = m->current = false;
}

Status read_row(MemberBlock* m) {
  if (m->at_end) return eng_st::end;
  if (!m->helper || !m->next) return eng_st::no_member;
  Status s = m->block_next < m->block_rows || m->block_after != 0 ? check_again(m) : read_block(m);
  if (failed(s)) return s;
  if (m->block_next == m->block_rows) {
    if (m->block_after == eng_st::end) {
      m->at_end = true;
      m->current = false;
    }
    return m->block_after;
  }
  m->current_row = m->block.data() + std::max<size_t>(m->row.size(), 1) * size_t(m->block_next++);
  ++m->rows_read;
  m->current = true;
  return 0;
}

Status yoeget(void* member, int32_t code, const uint8_t** row) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (m->dead) return eng_st::no_member;
  Status s = 0;
  switch (code) {
    case engine_get::first:
      if (failed(s = send(m->helper, sel::reset))) return eng_st::no_member;
      forget_block(m);
      s = read_row(m);
      break;
    case engine_get::next:
    case engine_get::next_too: s = read_row(m); break;
    case engine_get::current: s = m->current && !m->at_end ? 0 : eng_st::end; break;
    default: return eng_st::bad_mode;
  }
  if (row) *row = s == 0 ? m->current_row : nullptr;
  return s;
}

Status yoepnt(void* member, int32_t mode) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (mode != engine_get::rewind) return eng_st::bad_mode;
  return yoeropn(member);
}

Status yoenote(void* member, int64_t* position) {
  MemberBlock* m = open_member(member);
  if (!m) return eng_st::not_assigned;
  if (position) *position = m->rows_read;
  return 0;
}

}  // namespace edoc
