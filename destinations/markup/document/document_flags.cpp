/*
 * Answers the document's questions to its adapter and current style, and moves its flag stack when
 * no event does so. The adapter getters turn a missing adapter or a failed request into an empty
 * string or 0, so their callers cannot tell failure from an unset attribute. Link requests do pass
 * a failure on. The flag stack belongs to the document's calls record, which pushes and pops
 * share.
 */
#include <span>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/document_files.h"
#include "host/core/log.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kStackFull = 523;
constexpr int32_t kStackEmpty = 524;
constexpr int32_t kHrefRoom = 512;

// The status is the flush's own, so a full or empty stack counts as success to the caller when the
// flush succeeds.
Status flush_and_log(Object* doc, int32_t message) {
  const Status s = send(doc, sel::flush_buf);
  xpmlog(kMessages, message);
  return s;
}
}  // namespace

std::string markup_adapter_text(Object* doc, int16_t id) {
  Object* adapter = markup_doc(doc)->adapter;
  if (!adapter) return {};
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(adapter, sel::get_attrs, it)) || it.status != 0 || it.type != ty::text) return {};
  return std::string(it.text_view());
}

int32_t markup_adapter_int(Object* doc, int16_t id) {
  Object* adapter = markup_doc(doc)->adapter;
  if (!adapter) return 0;
  AttributeItem it = item_of(id, ty::i32);
  if (failed(send(adapter, sel::get_attrs, it)) || it.status != 0) return 0;
  return item_int(it);
}

Status markup_link(Object* doc, std::string_view name, Object* file, std::string* link) {
  Object* adapter = markup_doc(doc)->adapter;
  if (!adapter) {
    link->assign(name);
    return 0;
  }
  std::string room(kHrefRoom, '\0');
  AttributeItem out = item_of(0, ty::text);
  // The adapter's text goes into this buffer, so room must live until the link is copied from out.
  out.v.counted.cap = kHrefRoom;
  out.p.ptr = room.data();
  // A file object without a name links that file by its own name: an empty
  // name item would stand for the file's name and make the link empty.
  Status s = file && name.empty()
                 ? send(adapter, sel::full_href, out, item_i32(attr::lookup_id, 0), item_obj(attr::document, file))
             : file ? send(adapter, sel::full_href, out, item_i32(attr::lookup_id, 0), item_text(attr::file_path, name),
                           item_obj(attr::document, file))
                    : send(adapter, sel::full_href, out, item_i32(attr::lookup_id, 0), item_text(attr::file_path, name));
  // An adapter that makes no links yet (no full_href) links the name as it is.
  if (status_is(s, st::no_method)) {
    link->assign(name);
    return 0;
  }
  // On failure the caller's string keeps its earlier value.
  if (!failed(s)) link->assign(out.text_view());
  return s;
}

Status markup_push_flag(Object* doc, bool opened) {
  MarkupDocData* d = markup_doc(doc);
  // Without a calls record this takes the same path as a full stack.
  if (d->calls && d->calls->flags.push(opened)) return 0;
  return flush_and_log(doc, kStackFull);
}

Status markup_pop_flag(Object* doc, bool* opened) {
  MarkupDocData* d = markup_doc(doc);
  *opened = false;
  if (d->calls && d->calls->flags.pop(opened)) return 0;
  return flush_and_log(doc, kStackEmpty);
}

int32_t markup_style_number(Object* doc, int16_t id) {
  AttributeItem* record = markup_doc(doc)->record;
  const AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  if (!it) return 0;
  if (it->type != ty::dbl) return gen_slot_int(*it);
  // NaN and values too large become 2147483647, and values too small the lowest int32, because
  // casting them would be undefined; 2.9 gives 2 and -2.9 gives -2.
  const double v = it->v.d;
  return v != v || v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : static_cast<int32_t>(v);
}

FrameLayout markup_frame_layout(char position) {
  // Setting bit 0x20 folds capitals, so 'T' matches 't'.
  switch (position | 0x20) {
    case 't':
      return {"1", true};
    case 'b':
      return {"1", false};
    case 'l':
      return {"2", true};
    default:
      // An unset position (0) becomes 0x20 in the switch and lands here, so the original value is
      // tested.
      return {"2", position == 0};
  }
}
