// System TITLE and FOOTNOTE lines kept with stored output, and the stored
// size of a directory.
#include <string>
#include <vector>

#include "destinations/document/document/tree_internal.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/services/titles.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int64_t kRecordVersion = 4;
constexpr Status kTooManyLines = st::make(0x80008021u);
// Depth 64 is still counted; a directory at depth 65 makes size_below answer
// st::stream_unreadable.
constexpr int32_t kMaxDepth = 64;

// `given` tells lines handed in with the call, possibly none, from the session's; keep() treats
// the two differently.
struct Lines {
  bool given = false;
  std::vector<std::string> lines;
};

// Only a null handle or null text pointer counts; a text that is present but empty is a line.
bool is_null_line(const AttributeItem& it) {
  return (it.type == ty::handle && !it.v.ptr) || (it.type == ty::text && !it.p.text);
}

// Lines given in an item (trailing null entries not counted), or the session's.
Status lines_of(Object* strings, const Items& in, int16_t id, TitleKind kind, Lines* out) {
  const AttributeItem* item = in.find(id);
  out->given = item != nullptr;
  if (!item) {
    // Session lines are numbered from 1.
    for (int32_t i = 1, n = host_title_count(kind); i <= n; ++i) out->lines.push_back(host_title(kind, i));
    return 0;
  }
  std::span<AttributeItem> list = list_of(*item);
  size_t n = list.size();
  while (n > 0 && is_null_line(list[n - 1])) --n;
  // Checked after the trailing nulls are dropped; a null between lines still counts. The list {a,
  // null, b, null} has 3 lines.
  if (n > size_t(kKeptLines)) {
    host_log_error("More than " + std::to_string(kKeptLines) + " system " +
                   (kind == TitleKind::title ? "TITLE" : "FOOTNOTE") + " lines were given: " + std::to_string(n) +
                   ".");
    return kTooManyLines;
  }
  for (size_t i = 0; i < n; ++i) out->lines.push_back(item_text_of(strings, list[i]));
  return 0;
}

Status write_record(PathOpen& p, const std::vector<std::string>& lines, int32_t* number) {
  IsHandle m = 0;
  Status s = pool_new(p, docpool::systitles, is_kind::member, nullptr, &m, number);
  if (failed(s)) return s;
  // A record starts with its version and line count, followed by each line as a length and its
  // characters.
  s = xyswrit(m, "li", kRecordVersion, size32(lines.size()));
  for (const std::string& line : lines) {
    if (failed(s)) break;
    s = xyswrit(m, "*c", size32(line.size()), line.data());
  }
  Status c = xysclos(m, 0);
  return failed(s) ? s : c;
}

// Decides whether a new record is needed. Session lines equal to the kept ones keep the current
// number, so repeated output shares one record. Lines given by the call first clear what is kept
// and therefore get a new record, even if the text is the same; an empty list just leaves number
// 0.
Status keep(PathOpen& p, const Lines& given, int32_t which, DocumentState* state) {
  std::vector<std::string>& kept = state->kept[which];
  int32_t& number = state->system_numbers[which];
  if (given.given || given.lines.empty()) {
    kept.clear();
    number = 0;
  }
  if (given.lines.empty() || given.lines == kept) return 0;
  Status s = write_record(p, given.lines, &number);
  if (failed(s)) return s;
  // Taken over only after the record is written, so lines that were not stored are not remembered
  // as kept.
  kept = given.lines;
  return 0;
}
}  // namespace

Status store_system_titles(PathOpen& p, const Items& in, DocumentState* state) {
  Object* strings = in.obj(attr::string_manager);
  if (!strings) strings = p.data->string_manager;
  Lines titles, footnotes;
  Status s = lines_of(strings, in, attr::system_titles, TitleKind::title, &titles);
  // Both lists are gathered before either record is written, so too many footnotes also prevents
  // the titles from being stored.
  if (!failed(s)) s = lines_of(strings, in, attr::system_footnotes, TitleKind::footnote, &footnotes);
  if (failed(s)) return s;
  s = keep(p, titles, kTitleLines, state);
  if (!failed(s)) s = keep(p, footnotes, kFootnoteLines, state);
  return s;
}

namespace {
Status size_below(IsHandle directory, double* total, int32_t depth) {
  if (depth > kMaxDepth) return st::stream_unreadable;
  DirectoryRecord r;
  Status s = 0;
  while ((s = itemstore_next_entry(directory, &r)) == 0) {
    if (r.kind == is_kind::member) {
      StoreInfo info{};
      // The listing's own figure is used when the size query fails or answers 0. The sum takes the
      // value as unsigned, so a size of 2^31 or more, negative as int32_t, still adds its true
      // amount.
      const int32_t size = failed(xysinfo(directory, &info, r.name, r.name_length, r.number, is_info::size)) ||
                                   info.size == 0
                               ? r.size_or_count
                               : info.size;
      *total += static_cast<double>(static_cast<uint32_t>(size));
    } else if (r.kind == is_kind::directory) {
      IsHandle sub = 0;
      int32_t number = r.number;
      Status o = xysopen(directory, &sub, r.name, r.name_length, &number, is_kind::directory, is_access::read,
                         nullptr);
      if (o > 0) return docst::bad_header;
      if (failed(o)) return o;
      // The subdirectory adds to the same total, and its handle is closed before its status is
      // tested.
      Status t = size_below(sub, total, depth + 1);
      xysclos(sub, 0);
      if (failed(t)) return t;
    }
  }
  return s == is_st::end || failed(s) ? 0 : s;
}
}  // namespace

// *total is not reset here, so the caller sets its starting value.
Status get_size(IsHandle directory, double* total) { return size_below(directory, total, 0); }
