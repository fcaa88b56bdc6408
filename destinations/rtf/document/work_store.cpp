// RtfWorkStore (see work_store.h).
#include "destinations/rtf/document/work_store.h"

#include <vector>

#include "host/core/narrowing.h"

namespace {
// Gathers the parts of a document separately and then streams them out in file order. put appends
// counted records while the document is open; join ends and closes the three store members, reads
// them back by index, and lets the body follow from its work file. The position of a name here is
// the index used for both opening and reading.
constexpr std::string_view kNames[] = {"_fonts_", "_colors_", "_styles_", "_body_"};

Status open_member(IsHandle store, int32_t index, int32_t access, IsHandle* member) {
  const std::string_view name = kNames[index];
  return xysopen(store, member, name.data(), size32(name.size()), nullptr, is_kind::member, access,
                 nullptr);
}
}  // namespace

Status RtfWorkStore::open() {
  close();
  Status s = xysopen(0, &store_, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr);
  if (failed(s)) {
    store_ = 0;
    return s;
  }
  for (int32_t i = 0; i < 3 && !failed(s); ++i) s = open_member(store_, i, is_access::write_new, &members_[i]);
  if (!failed(s)) s = body_.open();
  // A partly opened store is torn down, so is_open is not left true after a failure.
  if (failed(s)) close();
  return s;
}

Status RtfWorkStore::put(Member member, std::string_view text) {
  if (member == body) {
    if (!body_.is_open()) return is_st::bad_handle;
    const auto length = size32(text.size());  // as read_piece reads it
    const Status s = body_.write(&length, sizeof length);
    return failed(s) ? s : body_.write(text.data(), text.size());
  }
  // Member numbers start at 1, the array at 0.
  const IsHandle h = members_[member - 1];
  if (h == 0) return is_st::bad_handle;
  return xyswrit(h, "*c", size32(text.size()), text.data());
}

Status RtfWorkStore::copy(int32_t index, RtfSink& out) {
  IsHandle h = 0;
  Status s = open_member(store_, index, is_access::read, &h);
  std::vector<char> record;
  while (!failed(s)) {
    int32_t count = 0;
    s = xysread(h, "i", &count);
    // Stops at the end mark that join writes or at the end of the member.
    if (failed(s) || s == is_st::end || count == kEnd) break;
    record.resize(static_cast<size_t>(count));
    s = xysread(h, "*c", count, record.data());
    if (!failed(s)) s = out.put(std::string_view(record.data(), record.size()), 0);
  }
  if (h) xysclos(h, 0);
  return failed(s) ? s : 0;
}

Status RtfWorkStore::copy_body(RtfSink& out) {
  Status s = body_.rewind();
  std::string record;
  while (!failed(s)) {
    s = body_.read_piece(&record);
    // Tested before the failure check, so running out of records ends the copy as a success.
    if (status_is(s, workst::end_of_file)) return 0;
    if (!failed(s)) s = out.put(record, 0);
  }
  return s;
}

Status RtfWorkStore::join(RtfSink& out) {
  if (!is_open()) return 0;
  Status s = 0;
  for (int32_t i = 0; i < 3; ++i) {
    // Adds a last record "}" of length 1, then -1 where copy expects the next length.
    const Status w = xyswrit(members_[i], "*ci", 1, "}", kEnd);
    const Status c = xysclos(members_[i], 0);
    members_[i] = 0;
    // The loop goes on after a failure so that each member is closed; the first failure is the one
    // kept.
    if (!failed(s)) s = failed(w) ? w : c;
  }
  for (int32_t i = 0; i < 3 && !failed(s); ++i) s = copy(i, out);
  if (!failed(s)) s = copy_body(out);
  close();
  return s;
}

void RtfWorkStore::close() {
  for (IsHandle& m : members_) {
    if (m) xysclos(m, 0);
    // Zeroed handles make a repeated close harmless, which open, join and the destructor rely on.
    m = 0;
  }
  if (store_) xysclos(store_, 4);
  store_ = 0;
  body_.close();
}
