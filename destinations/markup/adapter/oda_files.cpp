// MARKUP.ODA: closing the destination's files. `close_files` visits every
// file even after one fails, so that no file is left unflushed, and answers
// the first failure.
#include <span>
#include <string>

#include "destinations/markup/adapter/oda.h"
#include "host/messages.h"
#include "host/tasks.h"

namespace {
constexpr int32_t kContinuationDepth = 16;  // nested item lists followed at most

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

Status markup_close_document(Object* self, Object* document) {
  MarkupOdaData* d = markup_oda(self);
  AttributeItem open = item_of(attr::open_flag, ty::i32);
  Status s = send(document, sel::get_attrs, open);
  if (failed(s) || !item_int(open)) return s;
  // Without a tag context the destination has none to end (no tagset bound
  // yet); one that was ended leaves the file without its end.
  if (!d->tag_context || xytrhdl(d->tag_context)) {
    if (failed(s = send(document, sel::doc_end, item_i32(attr::value_type, 0)))) return s;
  } else {
    xpmlog(580, 743, {std::string(d->oda.destination_name)});
  }
  return send(document, sel::close);
}

MARKUP_ODA_METHOD(mupoda_close_files) {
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
    Status s = markup_close_document(self, *slot);
    Status gone = host_delete(*slot);
    *slot = nullptr;
    if (!failed(first)) first = failed(s) ? s : gone;
  }
  return first;
}
