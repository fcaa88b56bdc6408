// MARKUP.ODA: closing the destination's files. `close_files` visits every
// file even after one fails, so that no file is left unflushed, and answers
// the first failure.
#include <span>
#include <string>

#include "destinations/markup/adapter/oda.h"
#include "host/core/messages.h"
#include "host/core/log.h"
#include "host/core/tasks.h"
#include "yol/include/output_paths.h"

namespace {
constexpr int32_t kContinuationDepth = 16;  // nested item lists followed at most
constexpr int32_t kByGroupMode = 5;         // a new body file for each by-group
constexpr int32_t kClosedNotice = 32;

// Item 772 (the file kind to close; 0 all), following nested lists.
void selected_kind(std::span<AttributeItem> in, int32_t* kind, int32_t depth = 0) {
  for (AttributeItem& it : in) {
    if (it.id == attr::continuation && it.type == ty::list && depth < kContinuationDepth)
      selected_kind(std::span(it.p.items, it.v.counted.len), kind, depth + 1);
    else if (it.id == attr::close_file_kind)
      *kind = item_int(it);
  }
}

Object** slot_of(MarkupOdaData* d, MarkupFile kind) {
  return kind == MarkupFile::body ? &d->document : &d->files[static_cast<int32_t>(kind) - 2];
}
}  // namespace

Status markup_close_document(Object* self, Object* document, int32_t file_kind, int32_t end_flag) {
  MarkupOdaData* d = markup_oda(self);
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  Status s = send(document, sel::get_attrs, open);
  if (failed(s) || !item_int(open)) return s;
  AttributeItem stream = item_of(attr::stream, ty::object);
  if (failed(s = send(document, sel::get_attrs, stream))) return s;
  AttributeItem announced = item_i32(attr::stream_created, 0);
  if (stream.status == 0 && stream.v.obj && failed(s = send(stream.v.obj, sel::get_attrs, announced))) return s;
  // Without a tag context the destination has none to end (no tagset bound
  // yet); one that was ended leaves the file without its end.
  if (!d->tag_context || xytrhdl(d->tag_context)) {
    if (failed(s = send(document, sel::doc_end, item_i32(attr::value_type, end_flag)))) return s;
  } else {
    xpmlog(580, 743, {std::string(d->oda.destination_name)});
  }
  if (failed(s = send(document, sel::close))) return s;
  if (!markup_notices_on() || announced.status != 0 || item_int(announced) == 0) return 0;
  return markup_send_file_notice(document, file_kind, d->notice_kind, kClosedNotice);
}

YOL_METHOD(mupoda_close_files) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  int32_t only = 0;
  selected_kind(std::span(items, static_cast<size_t>(count > 0 ? count : 0)), &only);
  Status first = 0;
  for (MarkupFile kind : {MarkupFile::contents, MarkupFile::pages, MarkupFile::code, MarkupFile::data,
                          MarkupFile::stylesheet, MarkupFile::frame, MarkupFile::body}) {
    if (only != 0 && only != static_cast<int32_t>(kind)) continue;
    Object** slot = slot_of(d, kind);
    if (!*slot) continue;
    const int32_t notice_kind = static_cast<int32_t>(kind) <= 3 ? static_cast<int32_t>(kind) : 0;
    Status s = markup_close_document(self, *slot, notice_kind, 0);
    Status gone = host_delete(*slot);
    *slot = nullptr;
    if (!failed(first)) first = failed(s) ? s : gone;
  }
  return first;
}

// A by-group directory starts a new body file when the destination splits by
// by-group; a body that cannot be started closes the destination (512).
YOL_METHOD(mupoda_dirf) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  const auto* node =
      count > 0 && items[0].type == ty::pointer ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  Status body = 0;
  if (d->newfile == kByGroupMode && node && (node->flags & pathflag::by_group))
    body = send(self, sel::new_body, item_i32(0, kByGroupMode));
  const auto report_body = [&] {
    xprrlog(0, body);
    xpmlog(580, 512, {std::string(d->oda.destination_name)});
    return st::reported;
  };
  if (failed(body)) return report_body();
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (s != 0) xprrlog(0, s);
  if (body != 0) return report_body();
  return s;
}
