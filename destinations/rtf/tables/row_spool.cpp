// RtfRowSpool and the row records (row_cells.h).
#include <algorithm>
#include <cstring>

#include "destinations/rtf/tables/row_cells.h"
#include "host/core/assert.h"
#include "host/core/narrowing.h"

namespace {
// Writes the numbers and texts of a record into room made for them
// beforehand: a record has a few dozen, and each append would check for room.
struct Writer {
  // The next free byte. Nothing here checks for room, so the caller must have sized the buffer for
  // everything it writes.
  char* at;
  template <typename T>
  void number(T v) {
    // Copied as bytes because texts of any length come before it, so a number may lie at an
    // unaligned place.
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
  }
  void text(std::string_view t) {
    number(size32(t.size()));
    if (!t.empty()) std::memcpy(at, t.data(), t.size());
    at += t.size();
  }
};

// The six row values and the cell count, 28 bytes.
constexpr size_t kRowNumbers = 7 * sizeof(int32_t);
// Six cell values, the lengths of the words and of the text, and the place and length of a long
// text: 48 bytes. A field added to the record must be added here too, or the writer runs past its
// room.
constexpr size_t kCellNumbers = 8 * sizeof(int32_t) + 2 * sizeof(int64_t);

// Reads from a record, refusing to run past its end.
struct Reader {
  std::string_view rest;
  // Stays false once a read has failed, so the row reader can take several fields and check once.
  bool ok = true;
  template <typename T>
  T number() {
    T v = 0;
    if (rest.size() < sizeof v) {
      ok = false;
      return 0;
    }
    std::memcpy(&v, rest.data(), sizeof v);
    rest.remove_prefix(sizeof v);
    return v;
  }
  int32_t i32() { return number<int32_t>(); }
  // The bytes of a text of `n` bytes (nothing, and not ok, past the end).
  std::string_view bytes(int32_t n) {
    if (!ok || n < 0 || static_cast<size_t>(n) > rest.size()) {
      ok = false;
      return {};
    }
    const std::string_view t = rest.substr(0, static_cast<size_t>(n));
    rest.remove_prefix(static_cast<size_t>(n));
    return t;
  }
  // Into `t`, whose room is kept from row to row.
  void text(std::string& t) { t.assign(bytes(i32())); }
  // A negative length numbers kept words.
  void words(RtfCellWords& w, const RtfSpoolWords* kept_words) {
    // Turns the number back as the writer made it: -1 is kept words 0, -3 is 2. Adding one before
    // negating keeps even the lowest int32_t from overflowing.
    const int32_t n = i32();
    if (ok && n < 0 && kept_words) {
      const RtfCellWords* kept = kept_words->words(-(n + 1));
      ok = kept != nullptr;
      if (kept) w = *kept;
      return;
    }
    // A negative length with no kept words to look in ends here too, and bytes() refuses it.
    w = RtfCellWords(std::string(bytes(n)));
  }
};
}  // namespace

std::string rtf_row_record(const RtfSpoolRow& row) {
  std::string out;
  rtf_row_record(row, &out);
  return out;
}

// A number is a position in kept_, which only grows at its end, so a number already written into a
// record keeps its meaning.
int32_t RtfSpoolWords::number(const RtfCellWords& words) {
  if (last_ >= 0 && kept_[static_cast<size_t>(last_)].shares(words)) return last_;
  // The cells of a row share the words of their kind: the same words are
  // found first, equal ones only then.
  for (size_t k = 0; k < kept_.size(); ++k)
    if (kept_[k].shares(words)) return last_ = static_cast<int32_t>(k);
  for (size_t k = 0; k < kept_.size(); ++k)
    if (kept_[k] == words) return last_ = static_cast<int32_t>(k);
  // With the table full, -1 makes the record carry the words' own bytes.
  if (kept_.size() >= kKept) return -1;
  kept_.push_back(words);
  return last_ = size32(kept_.size() - 1);
}

// Null for a number that was not given out, which the reader takes as a damaged record.
const RtfCellWords* RtfSpoolWords::words(int32_t number) const {
  return number >= 0 && static_cast<size_t>(number) < kept_.size() ? &kept_[static_cast<size_t>(number)] : nullptr;
}

void rtf_row_record(const RtfSpoolRow& row, std::string* record, RtfSpoolWords* words) {
  record->clear();
  rtf_append_row_record(row, record, words);
}

// Makes room for the largest size the record can have, writes through a bare pointer and cuts the
// string back to what was used. The order of the fields must match rtf_read_row_record.
void rtf_append_row_record(const RtfSpoolRow& row, std::string* record, RtfSpoolWords* words) {
  std::string& out = *record;
  const size_t start = out.size();
  size_t most = kRowNumbers;
  // An upper bound: words of 30 bytes count in full here, though a kept number stands for them in
  // only 4 bytes.
  for (const RtfSpoolCell& c : row.cells) most += kCellNumbers + c.words.size() + c.text.size();
  out.resize(start + most);
  // The pointer goes into the string's buffer, so the string must not grow until the record is
  // finished.
  Writer w{out.data() + start};
  // Going through unsigned char gives a character above 127 the same number whether or not char is
  // signed.
  for (int32_t v : {row.section, row.keep, static_cast<int32_t>(static_cast<unsigned char>(row.control)),
                    row.page_break, row.panel_flags, row.height, size32(row.cells.size())})
    w.number(v);
  for (const RtfSpoolCell& c : row.cells) {
    for (int32_t v : {c.first_column, c.span, c.row_span, c.background, c.decimal,
                      static_cast<int32_t>(static_cast<unsigned char>(c.valign))})
      w.number(v);
    // Number 0 is stored as -1, since 0 itself is the length of an empty text.
    if (const int32_t n = words ? words->number(c.words) : -1; n >= 0) w.number(-n - 1);
    else w.text(c.words.view());
    w.text(c.text);
    w.number(c.long_text.at);
    w.number(c.long_text.length);
  }
  out.resize(static_cast<size_t>(w.at - out.data()));
}

// True only when each field could be read and no byte is left over. After false the row may be
// partly filled and must not be used.
bool rtf_read_row_record(std::string_view record, RtfSpoolRow* row, const RtfSpoolWords* words) {
  Reader in{record};
  row->section = in.i32();
  row->keep = in.i32();
  row->control = static_cast<char>(in.i32());
  row->page_break = in.i32();
  row->panel_flags = in.i32();
  row->height = in.i32();
  const int32_t n = in.i32();
  // Each cell takes at least its numbers and two text lengths.
  constexpr size_t kLeast = 6 * sizeof(int32_t) + 2 * sizeof(int32_t) + 2 * sizeof(int64_t);
  // The count is checked against the bytes left before the resize, so a damaged count cannot ask
  // for huge memory: 96 bytes left allow at most 96 / 48 = 2 cells.
  if (!in.ok || n < 0 || static_cast<size_t>(n) > in.rest.size() / kLeast) return false;
  // The cells of the row before are reused: their texts keep their room.
  row->cells.resize(static_cast<size_t>(n));
  for (int32_t k = 0; in.ok && k < n; ++k) {
    RtfSpoolCell& c = row->cells[static_cast<size_t>(k)];
    c.first_column = in.i32();
    c.span = in.i32();
    c.row_span = in.i32();
    c.background = in.i32();
    c.decimal = in.i32();
    c.valign = static_cast<char>(in.i32());
    in.words(c.words, words);
    in.text(c.text);
    c.long_text.at = in.number<int64_t>();
    c.long_text.length = in.number<int64_t>();
    // -1 marks a text held in the cell itself, so only places below it are refused.
    if (in.ok && (c.long_text.at < -1 || c.long_text.length < 0)) in.ok = false;
  }
  return in.ok && in.rest.empty();
}

Status RtfRowSpool::add(const RtfSpoolRow& row) {
  if (!file_.is_open()) {
    const Status s = file_.open();
    if (failed(s)) return s;
  }
  // The record goes behind its length, straight into the chunk.
  const size_t at = out_.size();
  // The size is known only once the record is written, so its place is left open and filled in
  // afterwards.
  out_.resize(at + sizeof(int32_t));
  rtf_append_row_record(row, &out_, &words_);
  const size_t size = out_.size() - at - sizeof(int32_t);
  if (size > INT32_MAX) {
    // Cuts off just this row; the rows already waiting in the chunk stay.
    out_.resize(at);
    return st::bad_item;
  }
  const auto length = static_cast<int32_t>(size);
  std::memcpy(out_.data() + at, &length, sizeof length);
  // Rows below the chunk size stay in memory; rewind() writes out the last of them.
  const Status s = out_.size() >= kChunk ? write_out() : 0;
  if (failed(s)) return s;
  ++rows_;
  if (row.section >= 0 && row.section < 3) ++in_section_[row.section];
  return s;
}

Status RtfRowSpool::add_text(std::string_view bytes, RtfLongText* text) {
  if (!texts_.is_open()) {
    const Status s = texts_.open();
    if (failed(s)) return s;
  }
  // A new text begins where the last one ended: after a first text of 70000 bytes, the second
  // starts at 70000.
  if (text->at < 0) *text = {texts_end_, 0};
  // Texts are only appended: one follows the other.
  YOL_ASSERT(text->at + text->length == texts_end_);
  const Status s = texts_.write(bytes.data(), bytes.size());
  if (failed(s)) return s;
  text->length += static_cast<int64_t>(bytes.size());
  texts_end_ += static_cast<int64_t>(bytes.size());
  return 0;
}

Status RtfRowSpool::put_text(const RtfLongText& text, RtfSink& out) {
  if (text.at < 0 || text.length == 0) return 0;
  if (!texts_.is_open() || text.at + text.length > texts_end_) return workst::io_error;
  Status s = texts_.seek(text.at);
  std::string piece;
  // With the default piece, a text of 150000 bytes goes out as 65536, 65536 and 18928.
  for (int64_t left = text.length; !failed(s) && left > 0;) {
    piece.resize(static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece_))));
    s = texts_.read(piece.data(), piece.size());
    if (!failed(s)) s = out.put(piece, 0);
    left -= static_cast<int64_t>(piece.size());
  }
  // Appending goes on at the end.
  if (!failed(s)) s = texts_.seek(texts_end_);
  return s;
}

Status RtfRowSpool::write_out() {
  const Status s = file_.write(out_.data(), out_.size());
  if (failed(s)) return s;
  // Counted only after a successful write, because read_in takes this as the number of bytes it
  // may ask the file for.
  written_ += static_cast<int64_t>(out_.size());
  out_.clear();
  return 0;
}

Status RtfRowSpool::read_in(size_t n) {
  if (in_.size() - in_at_ >= n) return 0;
  // Moves the unread bytes to the front, so a view into in_ taken before this call no longer
  // holds.
  in_.erase(0, in_at_);
  in_at_ = 0;
  while (in_.size() < n) {
    const int64_t left = written_ - read_;
    if (left <= 0) return workst::end_of_file;
    const size_t at = in_.size();
    // Reads a full chunk ahead, more when a single record needs it, but not past what was written:
    // 300000 bytes come in as 262144 and then 37856.
    const auto chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(std::max(kChunk, n - at))));
    in_.resize(at + chunk);
    const Status s = file_.read(in_.data() + at, chunk);
    if (failed(s)) return s;
    read_ += static_cast<int64_t>(chunk);
  }
  return 0;
}

Status RtfRowSpool::rewind() {
  // Without a file no row was added, so this succeeds and next() reports the end at once.
  if (!file_.is_open()) return 0;
  // The rows still in the chunk must reach the file first, or the reading would miss them.
  Status s = out_.empty() ? 0 : write_out();
  if (!failed(s)) s = file_.rewind();
  in_.clear();
  in_at_ = 0;
  read_ = 0;
  return s;
}

bool RtfRowSpool::next(RtfSpoolRow* row, Status* status) {
  *status = 0;
  if (!file_.is_open()) return false;
  int32_t length = 0;
  Status s = read_in(sizeof length);
  if (!failed(s)) {
    std::memcpy(&length, in_.data() + in_at_, sizeof length);
    // The length itself is still unread in in_, so it is asked for again with the record. A
    // negative length is refused before the cast would make it huge.
    s = length < 0 ? workst::io_error : read_in(sizeof length + static_cast<size_t>(length));
  }
  if (status_is(s, workst::end_of_file)) return false;
  if (failed(s)) {
    *status = s;
    return false;
  }
  // Taken only after the last read_in, which may move the buffer. The reader copies its texts out,
  // so the row does not depend on in_ afterwards.
  const std::string_view record(in_.data() + in_at_ + sizeof length, static_cast<size_t>(length));
  in_at_ += sizeof length + static_cast<size_t>(length);
  // Numbered words make sense only with the table that add() filled, so it must be this spool's
  // own.
  if (!rtf_read_row_record(record, row, &words_)) {
    *status = workst::io_error;
    return false;
  }
  return true;
}
