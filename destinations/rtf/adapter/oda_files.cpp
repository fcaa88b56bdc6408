// RTF.ODA's file boundaries: init and term (one operation), renew, new_body,
// the directory start and setup. Each asks RtfFileSwitch whether the current
// file ends here; an empty file is never ended and begun again.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

#include "destinations/rtf/adapter/oda.h"
#include "host/classes/methods.h"
#include "yol/include/output_paths.h"

namespace {
constexpr uint32_t kByGroupDirectory = 0x1000;  // the directory level of a by-group

Status act(RtfOdaData* d, RtfFileAction action) {
  switch (action) {
    case RtfFileAction::renew: return rtfoda_next_file(d);
    case RtfFileAction::end_file: return rtfoda_end_file(d);
    case RtfFileAction::none: break;
  }
  return 0;
}
}  // namespace

YOL_METHOD(rtfoda_init) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  d->files.set_mode(d->newfile);
  if (selector == sel::term) {
    Status s = act(d, d->files.term());
    if (failed(s)) return s;
    return send_to(self, context->parent, selector, rtf_items(count, items));
  }
  d->byline = count > 4 ? item_int(items[4]) : 0;
  d->bylines_on_page = 0;
  Status s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s)) return s;
  const RtfFileAction action = d->files.init();
  return action == RtfFileAction::none ? s : act(d, action);
}

YOL_METHOD(rtfoda_renew) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  Status s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s) || !d->document) return s;
  // A document that renewed only its body section skips its next start: the
  // file goes on.
  AttributeItem skip = item_of(attr::doc_start_skip, ty::i32);
  s = send(d->document, sel::get_attrs, skip);
  if (!failed(s) && item_int(skip) == 0) d->files.file_started();
  return s;
}

YOL_METHOD(rtfoda_new_body) {
  TraceGuard trace(self, context, selector);
  (void)context;
  RtfOdaData* d = rtf_oda(self);
  d->files.set_mode(d->newfile);
  return act(d, d->files.new_body(count > 0 ? item_int(items[0]) : -1));
}

YOL_METHOD(rtfoda_directory_start) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  const auto* node =
      count > 0 && items[0].type != ty::text ? static_cast<const OutputPathNode*>(items[0].v.ptr) : nullptr;
  d->files.set_mode(d->newfile);
  Status s = act(d, d->files.directory(node && (node->flags & kByGroupDirectory)));
  if (failed(s)) return s;
  return send_to(self, context->parent, selector, rtf_items(count, items));
}

bool view_is(const AttributeItem* view, std::string_view name) {
  if (!view || view->type != ty::object || !view->v.obj || !view->v.obj->cls || !view->v.obj->cls->layout) return false;
  const std::string& n = view->v.obj->cls->layout->class_name;
  return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The generic level pages the output (the page starts come back here as
// new_page) and writes its titles; the output then stands in the current file.
YOL_METHOD(rtfoda_setup) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  d->files.set_mode(d->newfile);
  Status s = act(d, d->files.setup());
  if (failed(s)) return s;
  // A graph's own titles and footnotes keep the system ones out of its page.
  if (view_is(count > 1 ? &items[1] : nullptr, "grseg_view")) {
    if (d->gtitle) d->title_suppression |= 1;
    if (d->gfootnote) d->title_suppression |= 2;
  }
  d->generic_paging = 2;
  d->generic_titles = 1;
  s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s) || view_is(count > 1 ? &items[1] : nullptr, "by_view")) return s;
  d->files.written();
  d->blank_lines_mode = 0;
  d->bookmark_written = 0;
  Status b = rtfoda_bookmark(d);
  if (!d->bodytitle) d->title_suppression = 0;
  return failed(b) ? b : s;
}
