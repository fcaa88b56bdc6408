// The nested lists of a contents or pages file: `list_start` and `list_end`
// open and close a list in its own environment, `list_entry` writes one entry
// (a link into the body file, or plain text). A list is unordered ("<ul",
// entries "<li") with the CSS text markup flag or a bullet that counts, else
// a definition list ("<dl", entries "<dt"). The document counts the lists it
// has open, so that closing the file can end every one of them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "host/core/log.h"

namespace {
// Answered afresh from the CSS flag and the current environment, so a list's start and end agree
// only while the same environment is open around both questions.
bool unordered(Object* self) {
  return html_doc(self)->css || html_bullet_counts(html_style_value(self, attr::list_style_type));
}

// A number from the environment's record; a missing record, a missing slot and an unset slot all
// give 0, so a caller cannot tell unset from an explicit 0.
int32_t style_int(Object* self, int32_t id) {
  AttributeItem* record = genio_doc(self)->record;
  const AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  return it && gen_slot_set(*it) ? gen_slot_int(*it) : 0;
}

// The caller's items travel as one nested continuation list behind the element kind. With a count
// of 3 two items are sent, the kind and a list of three; with 0 only the kind is sent.
Status open_environment(Object* self, int32_t kind, int32_t count, AttributeItem* items) {
  AttributeItem call[] = {item_i32(attr::element_kind, kind),
                          item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  return send(self, sel::env_start, std::span(call, count > 0 ? 2 : 1));
}

// class= and id= of the current environment, then its inline style: a
// style attribute, or with the CSS flag the style written from the record.
Status tag_attributes(Object* self, HtmlWriter& w, bool extra) {
  html_quoted_attribute(self, w, " class=", attr::rule_name);
  html_quoted_attribute(self, w, " id=", attr::element_id);
  // Entries ask for the extra attributes; the start of a list does not.
  if (extra) {
    const std::string more = html_style_value(self, attr::extra_attributes);
    if (!more.empty()) w.put(" ", hflag::conv).copy(more);
  }
  // What the writer holds must go out before write_style is sent, or the style would land ahead of
  // the class and id.
  Status s = w.write();
  if (failed(s)) return s;
  // The justification is cleared before either form of style is produced; afterwards it would be
  // too late for this tag.
  html_clear_justify(self);
  if (html_doc(self)->css) return send(self, sel::write_style, item_i32(0, 1));
  html_quoted_attribute(self, w, " style=", attr::inline_style);
  return w.write();
}

// The defaults are what holds when the caller leaves an item out. The two given flags tell a
// missing item from one that was sent as 0 or as empty text.
struct Entry {
  std::string text;
  int32_t split = -1;      // 396: an entry is not split at its blanks unless asked
  int32_t anchor = 0;      // 555
  int32_t directives = 0;  // 917
  bool link_given = false;
  int32_t link = 0;        // 810
  std::string target;      // 789
  bool anchor_given = false;
  std::string anchor_name;  // 990
  std::string url;         // 991
};

// The very first item is the entry's text whatever its id. The rest are matched by id, and when an
// id comes twice the later one wins.
void read_entry(Items in, Entry* e, bool first) {
  for (AttributeItem& it : in) {
    if (first) {
      e->text = it.text_view();
      first = false;
      continue;
    }
    switch (it.id) {
      // Passing false makes the first item of the nested list count by its id too, so it cannot
      // replace the text already read.
      case attr::continuation: read_entry(Items(it.v.counted.len, it.p.items), e, false); break;
      case attr::word_mode: e->split = item_int(it); break;
      case attr::anchor: e->anchor = item_int(it); break;
      case attr::print_directives: e->directives = item_int(it); break;
      // Here this attribute is a number that switches linking on or off, not the text of a link.
      case attr::href_text: e->link_given = true, e->link = item_int(it); break;
      case attr::event_target: e->target = it.text_view(); break;
      case attr::entry_anchor: e->anchor_given = true, e->anchor_name = it.text_view(); break;
      case attr::entry_url: e->url = it.text_view(); break;
      default: break;
    }
  }
}

// The link target of the environment wins; the entry's own target is used only when the
// environment has none.
Status entry_link(Object* self, const Entry& e) {
  std::string target = html_style_value(self, attr::link_target);
  if (target.empty()) target = e.target;
  std::vector<AttributeItem> call = {item_text(0, e.text),
                                     item_text(0, e.url),
                                     item_i32(attr::anchor, e.anchor),
                                     item_text(attr::event_target, target),
                                     item_i32(attr::print_directives, e.directives),
                                     item_i32(attr::word_mode, e.split)};
  // Sent only when the caller gave it, even if empty, because the href method passes on whatever
  // transfer item it finds.
  if (e.anchor_given) call.push_back(item_text(attr::transfer, e.anchor_name));
  Status s = send(self, sel::href, std::span(call));
  if (failed(s)) return s;
  return HtmlWriter(self).put(" ", hflag::conv).write();
}

Status entry_text(Object* self, const Entry& e) {
  // The split leaves its result in the document's clean buffer, from which the text is taken
  // below.
  Status s = send(self, sel::split_string, item_text(0, e.text), item_i32(attr::word_mode, e.split),
                  item_i32(attr::print_directives, e.directives));
  if (failed(s) || failed(s = send(self, sel::put_style_item, item_i32(0, attr::pretext)))) return s;
  const GenioDocData* g = genio_doc(self);
  const std::string cleaned(g->clean.bytes ? g->clean.bytes : "", g->clean.bytes ? static_cast<size_t>(g->clean.fill) : 0);
  if (failed(s = HtmlWriter(self).copy(cleaned, hflag::end).put(" ", hflag::conv).write())) return s;
  return send(self, sel::put_style_item, item_i32(0, attr::posttext));
}

Status entry(Object* self, int32_t count, AttributeItem* items) {
  Entry e;
  read_entry(Items(count, items), &e, true);
  Status s = send(self, sel::font_start);
  if (failed(s)) return s;
  // An explicit link item beats the environment's switch, also when it is 0.
  const int32_t link = e.link_given ? e.link : style_int(self, attr::link_switch);
  const int32_t paragraph = style_int(self, attr::paragraph_switch);
  HtmlWriter w(self);
  w.put(unordered(self) ? "<li" : "<dt", hflag::conv);
  if (failed(s = tag_attributes(self, w, true)) || failed(s = w.put(">", hflag::conv).write())) return s;
  if (failed(s = send(self, sel::put_pre_post_style_items, item_i32(0, 1)))) return s;
  // A link item of 0 can still end as a link: with a URL, a text and an environment switch of 1
  // the second half holds. Without the URL the same entry is plain text.
  const bool as_link = link || (!e.url.empty() && !e.text.empty() && style_int(self, attr::link_switch));
  if (failed(s = as_link ? entry_link(self, e) : entry_text(self, e))) return s;
  if (failed(s = send(self, sel::put_pre_post_style_items, item_i32(0, 0)))) return s;
  // This stays in the writer and goes out together with the line break that follows.
  if (paragraph) w.put("<p>", hflag::line);
  if (failed(s = w.put("<br> ", hflag::line).write())) return s;
  return send(self, sel::font_end);
}
}  // namespace

// The slot stays in the record but now holds a byte of zero; without a record or slot nothing
// happens.
void html_clear_justify(Object* self) {
  AttributeItem* record = genio_doc(self)->record;
  AttributeItem* justify = record ? gen_slot_item(record, attr::horizontal_justify) : nullptr;
  if (!justify) return;
  justify->type = ty::byte;
  justify->v.b = 0;
}

Status htmdoc_list_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = open_environment(self, sel::list_start, count, items);
  if (failed(s)) return s;
  HtmlWriter w(self);
  w.put(unordered(self) ? "<ul" : "<dl", hflag::conv);
  if (failed(s = tag_attributes(self, w, false)) || failed(s = w.put(">", hflag::conv).write())) return s;
  // Counted only once the opening tag is out, so a start that failed leaves the count as it was.
  ++html_doc(self)->list_depth;
  return 0;
}

Status htmdoc_list_end(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  HtmlWriter w(self);
  // The kind of list is asked while its environment is still open, since the answer can depend on
  // that environment's bullet style.
  if (unordered(self)) w.put("</ul>", hflag::line);
  else w.put("</dl>", hflag::conv);
  Status s = w.write();
  if (failed(s)) return s;
  // The test keeps the count of open lists from going below zero.
  if (d->list_depth > 0) --d->list_depth;
  return send(self, sel::env_end, item_i32(attr::element_kind, sel::list_start));
}

Status htmdoc_list_entry(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = open_environment(self, sel::list_entry, count, items);
  if (failed(s)) return s;
  s = entry(self, count, items);
  // The entry's environment is closed even when writing the entry failed; the first error is the
  // one returned.
  Status closed = send(self, sel::env_end, item_i32(attr::element_kind, sel::list_entry));
  return failed(s) ? s : closed;
}
