// Reading a member's rows: the table helper puts the next stored row in the
// data object's row, and each selected variable is converted into the row
// buffer the host reads (numbers as doubles, texts cut or blank-padded to the
// variable's length).
#include <algorithm>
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

Status convert(MemberBlock* m, const Variable& v) {
  const ColumnRecord* c = v.column;
  const uint8_t* at = m->source.data() + c->row_offset;
  uint8_t* to = m->row.data() + v.offset;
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

// The document's lock for the length of one row: no other task changes the
// entry while its row is read.
class RowLock {
 public:
  explicit RowLock(MemberBlock* m) : m_(m), document_(m->document.object) {
    AttributeItem changes = item_of(attr::positional, ty::i64);
    status_ = document_ && m->lock ? xobcall(document_, m->lock, m->lock_context, 1, &changes) : eng_st::no_member;
    changes_ = changes.v.i64;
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
}  // namespace

Status read_row(MemberBlock* m) {
  if (m->at_end) return eng_st::end;
  if (!m->helper || !m->next) return eng_st::no_member;
  const RowLock lock(m);
  if (failed(lock.status())) return eng_st::no_member;
  Status s = check_entry(m, lock.changes());
  if (failed(s)) return s;
  AttributeItem items[] = {item_of(attr::at_end, ty::i32), item_ptr(attr::buffer, m->source.data())};
  s = xobcall(m->helper, m->next, m->next_context, 2, items);
  // A stored row that cannot be read ends nothing partly: the member is no
  // longer readable.
  if (failed(s)) return eng_st::no_member;
  if (items[0].v.i32 != 0 || m->rows_read >= static_cast<int64_t>(m->rows)) {
    m->at_end = true;
    m->current = false;
    return eng_st::end;
  }
  ++m->rows_read;
  for (const Variable& v : m->variables)
    if (v.selected && failed(s = convert(m, v))) return s;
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
      m->rows_read = 0;
      m->at_end = false;
      s = read_row(m);
      break;
    case engine_get::next:
    case engine_get::next_too: s = read_row(m); break;
    case engine_get::current: s = m->current && !m->at_end ? 0 : eng_st::end; break;
    default: return eng_st::bad_mode;
  }
  if (row) *row = s == 0 ? m->row.data() : nullptr;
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
