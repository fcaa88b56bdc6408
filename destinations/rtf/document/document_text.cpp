// RTF.DOCUMENT's text into the body: strings escaped for RTF, paragraph marks
// and line breaks. RTF has no special characters for the text-output
// document's cleaning: the RTF writers escape what they write themselves.
#include "destinations/rtf/document/document.h"

using textout::find_item;
using textout::item_text_of;
using textout::item_value;

#define METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)

METHOD(rtfdoc_put_string) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (d->failed) return st::reported;
  if (count < 1 || !d->charset) return st::bad_item;
  RtfDocSink body(self, rtftarget::body);
  if (esc_rtf(body, *d->charset, item_text_of(items[0]), rtfesc::escape, false) < 0) return st::reported;
  const AttributeItem* end = find_item(count, items, attr::end_line, 1);
  return end && item_value(*end) ? body.put("", wflag::line_end) : 0;
}

METHOD(rtfdoc_paragraph) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfDocSink body(self, rtftarget::body);
  return body.put("\\par", wflag::convert | wflag::line_end);
}

METHOD(rtfdoc_break_line) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfDocSink body(self, rtftarget::body);
  return body.put("{\\line}", wflag::convert);
}

METHOD(rtfdoc_no_specials) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)count;
  Items in(count, items);
  if (auto* record = static_cast<SpecialChars*>(in.ptr(attr::special_chars))) record->count = 0;
  return 0;
}
