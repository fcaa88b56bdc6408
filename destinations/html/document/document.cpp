// HTML.DOCUMENT: the class table, creation, opening and deletion, its own
// text attributes (base URL, URL, title), the readers of style values the
// other files share, and the markup test of text cleaning.
#include "destinations/html/document/document.h"
#include "host/classes/methods.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/html/classes.h"
#include "destinations/html/document/html_text.h"
#include "host/core/pools.h"

using textout::owned_access;
using textout::owned_free;
using textout::owned_set;
using textout::owned_view;

namespace {
constexpr int32_t kBreakLength = 1000;
constexpr std::string_view kImageTypes = "gif,jpeg,png";
// Counted in entries, not bytes; doc_new multiplies by the entry size.
constexpr int32_t kFontStackStart = 50;

// The last text item of an id in the call, following continuations (the
// adapter passes each file's group in one, where a later item replaces an
// earlier one); empty when absent.
const AttributeItem* last_item(int32_t count, AttributeItem* items, int16_t id, int32_t from) {
  // A later match replaces an earlier one, also across nested lists: url a, then a continuation
  // holding url b, gives b, while a continuation without a url leaves a in place. The start index
  // applies to the outer list only; nested lists are searched from 0.
  const AttributeItem* found = nullptr;
  for (int32_t i = from; items && i < count; ++i) {
    // A continuation that points back at the list being searched is not followed, as the recursion
    // would not end.
    if (items[i].id == kContinueList && items[i].type == ty::list && items[i].p.items != items) {
      if (const AttributeItem* f = last_item(items[i].v.counted.len, items[i].p.items, id, 0)) found = f;
    } else if (items[i].id == id) {
      found = &items[i];
    }
  }
  return found;
}

// The last item of the id decides even when it is not a text: the result is then empty, and an
// earlier text is not used instead.
std::string_view text_item(int32_t count, AttributeItem* items, int16_t id, int32_t from = 0) {
  const AttributeItem* it = last_item(count, items, id, from);
  return it && it->type == ty::text ? textout::item_text_of(*it) : std::string_view{};
}

YOL_METHOD(doc_new) {
  (void)selector;
  // The texts are copied before the parent runs, because the new object comes back in items[0],
  // over whatever the caller passed there.
  const std::string title(text_item(count, items, attr::printer_title));
  const std::string url(text_item(count, items, attr::url));
  const std::string base(text_item(count, items, attr::base));
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* doc = items[0].v.obj;
  TraceGuard trace(doc, context, sel::new_);
  HtmlDocData* d = html_doc(doc);
  // The caller's base item is stored under base_url. The base URL, URL and title pass through
  // doc_text_attr, so the document holds them in its own slots and doc_delete frees them.
  AttributeItem set[] = {item_text(attr::base_url, base), item_text(attr::url, url),
                         item_text(attr::printer_title, title), item_text(attr::image_types, kImageTypes)};
  s = send(doc, sel::set_attrs, std::span(set));
  if (!failed(s)) {
    d->break_length = kBreakLength;
    s = send(doc, sel::charmap);
  }
  // The font stack's first room is made with the document, so that the
  // body's own font tags never wait on memory.
  if (!failed(s)) {
    // Taken from the document's own pool, to which doc_delete returns it. The capacity stays 0 if
    // the allocation fails, so it never promises room that is not there.
    d->fonts = static_cast<int32_t*>(pool_alloc(doc->pool, int64_t{kFontStackStart} * int64_t{sizeof(int32_t)}));
    d->font_capacity = d->fonts ? kFontStackStart : 0;
    if (!d->fonts) s = st::out_of_memory;
  }
  if (!failed(s)) return s;
  // A document that could not be made whole is not handed out.
  trace.cancel();
  // The trace is on the document itself, so it is cancelled before the document goes. The delete's
  // own status is ignored: the caller gets the first failure and a null object.
  send(doc, sel::delete_);
  items[0].v.obj = nullptr;
  return s;
}

YOL_METHOD(doc_delete) {
  (void)selector, (void)count, (void)items;
  {
    // The inner block ends the trace and releases the document's texts and font stack before the
    // parent's delete, after which self must not be used. A document from a failed doc_new also
    // comes this way, so the font stack may still be null.
    TraceGuard trace(self, context, sel::delete_);
    HtmlDocData* d = html_doc(self);
    for (textout::OwnedText* t : {&d->base_url, &d->url, &d->title, &d->head_text}) owned_free(self->pool, t);
    if (d->fonts) pool_free(self->pool, d->fonts);
    d->fonts = nullptr;
    d->font_depth = d->font_capacity = 0;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

YOL_METHOD(doc_open) {
  TraceGuard trace(self, context, selector);
  // The search starts at 1, so the first item is never taken for the URL. The new URL is stored
  // only after the parent has opened the document; a failed open, or an absent or empty URL,
  // leaves the stored one as it was.
  const std::string url(text_item(count, items, attr::url, 1));
  Status s = wobmth(self, context->parent, sel::open, count, items);
  if (failed(s) || url.empty()) return s;
  return owned_set(self->pool, &html_doc(self)->url, url);
}

// Leaves markup uncleaned only where the document cleans a text of its own:
// a user's or a data set's text that looks like markup is escaped like any other.
YOL_METHOD(doc_no_clean) {
  TraceGuard trace(self, context, selector);
  if (count < 2) return 0;
  // The answer goes back in the second item under the id it came with: 0 unless both tests hold,
  // then 1. With fewer than two items there is no place for an answer and nothing is done.
  items[1] = item_i32(items[1].id, 0);
  if (html_doc(self)->own_markup && html_is_markup(items[0].text_view())) items[1].v.i32 = 1;
  return 0;
}

YOL_METHOD(doc_text_attr) {
  (void)context, (void)count;
  HtmlDocData* d = html_doc(self);
  // Only the first item's id is looked at, and any id other than the two URLs lands on the title.
  // Another attribute bound to this accessor needs its own case here, or it would overwrite the
  // title.
  textout::OwnedText* slot = items[0].id == attr::base_url ? &d->base_url
                             : items[0].id == attr::url    ? &d->url
                                                           : &d->title;
  return owned_access(self, slot, selector, items);
}

// Creation is bound to the class because no document exists yet. The five paragraph, pre and
// center selectors share one handler, which has to tell them apart by the selector. The last three
// rows are keyed by attribute id, not by selector.
constexpr Method kMethods[] = {
    {sel::new_, doc_new, Bind::class_method},
    {sel::delete_, doc_delete, Bind::instance},
    {sel::format_function, htmdoc_format_function, Bind::instance},
    {sel::open, doc_open, Bind::instance},
    {sel::doc_start, htmdoc_doc_start, Bind::instance},
    {sel::doc_end, htmdoc_doc_end, Bind::instance},
    {sel::top_page, htmdoc_top_page, Bind::instance},
    {sel::code_start, htmdoc_code_start, Bind::instance},
    {sel::yol_tag, htmdoc_yol_tag, Bind::instance},
    {sel::write_styles, htmdoc_write_styles, Bind::instance},
    {sel::write_style, htmdoc_write_style, Bind::instance},
    {sel::contents_start, htmdoc_contents_start, Bind::instance},
    {sel::list_start, htmdoc_list_start, Bind::instance},
    {sel::list_end, htmdoc_list_end, Bind::instance},
    {sel::list_entry, htmdoc_list_entry, Bind::instance},
    {sel::break_line, htmdoc_break_line, Bind::instance},
    {sel::document_ref, htmdoc_document_ref, Bind::instance},
    {sel::href, htmdoc_href, Bind::instance},
    {sel::line, htmdoc_line, Bind::instance},
    {sel::paragraph, htmdoc_fixed_tag, Bind::instance},
    {sel::pre_start, htmdoc_fixed_tag, Bind::instance},
    {sel::pre_end, htmdoc_fixed_tag, Bind::instance},
    {sel::center_start, htmdoc_fixed_tag, Bind::instance},
    {sel::center_end, htmdoc_fixed_tag, Bind::instance},
    {sel::font_start, htmdoc_font_start, Bind::instance},
    {sel::font_end, htmdoc_font_end, Bind::instance},
    {sel::put_style_item, htmdoc_put_style_item, Bind::instance},
    {sel::put_pre_post_style_items, htmdoc_put_pre_post, Bind::instance},
    {sel::format_text, htmdoc_format_text, Bind::instance},
    {sel::format_text_start, htmdoc_format_text_start, Bind::instance},
    {sel::format_text_end, htmdoc_format_text_end, Bind::instance},
    {sel::format_cell, htmdoc_format_cell, Bind::instance},
    {sel::get_split, htmdoc_get_split, Bind::instance},
    {sel::get_space, htmdoc_get_space, Bind::instance},
    {sel::no_clean, doc_no_clean, Bind::instance},
    {sel::get_special_chars, htmdoc_get_special_chars, Bind::instance},
    {sel::association_start, htmdoc_association_start, Bind::instance},
    {sel::association_end, htmdoc_association_end, Bind::instance},
    {sel::caption_start, htmdoc_caption_start, Bind::instance},
    {sel::caption_end, htmdoc_caption_end, Bind::instance},
    {sel::image, htmdoc_image, Bind::instance},
    {sel::map_start, htmdoc_map_start, Bind::instance},
    {sel::map_end, htmdoc_map_end, Bind::instance},
    {sel::area, htmdoc_area, Bind::instance},
    {sel::grseg, htmdoc_grseg, Bind::instance},
    {sel::create_graph, htmdoc_create_graph, Bind::instance},
    {sel::OnLoad_Object_Start, htmdoc_onload_object_start, Bind::instance},
    {sel::OnLoad_Object_End, htmdoc_onload_object_end, Bind::instance},
    {sel::fillin_window_onload_block, htmdoc_fillin_window_onload_block, Bind::instance},
    {attr::base_url, doc_text_attr, Bind::accessor},
    {attr::url, doc_text_attr, Bind::accessor},
    {attr::printer_title, doc_text_attr, Bind::accessor},
};
const char* const kModules[] = {"QUVHTM  "};
constexpr int32_t kOwned = attraccess::read_write;
// Each attribute declared here also has an accessor row in kMethods and a slot in doc_text_attr;
// keep the three in step.
const AttributeDeclaration kAttributes[] = {
    {attr::base_url, -1, kOwned, ty::text, 0, 0, 0},
    {attr::url, -1, kOwned, ty::text, 0, 0, 0},
    {attr::printer_title, -1, kOwned, ty::text, 0, 0, 0},
};
}  // namespace

// The view may point into the style record or into the caller's room, so it must not outlive
// either. A missing record, an unset slot and a numeric zero all give an empty view, so a zero
// cannot be told from no value; a text holding 0 is returned as it stands.
std::string_view html_style_view(Object* document, int32_t id, StyleRoom& room) {
  AttributeItem* record = genio_doc(document)->record;
  const AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  if (!it || !gen_slot_set(*it)) return {};
  switch (it->type) {
    case ty::text: return it->text_view();
    case ty::byte:
      if (!it->v.b) return {};
      room.bytes[0] = static_cast<char>(it->v.b);
      return {room.bytes, 1};
    case ty::dbl: {
      if (it->v.d == 0) return {};
      // The %g form drops trailing zeros and keeps six significant digits: 2.50 becomes 2.5.
      const int n = std::snprintf(room.bytes, sizeof room.bytes, "%g", it->v.d);
      return {room.bytes, static_cast<size_t>(n < 0 ? 0 : n)};
    }
    default: {
      const int32_t v = gen_slot_int(*it);
      if (!v) return {};
      const auto r = std::to_chars(room.bytes, room.bytes + sizeof room.bytes, v);
      // to_chars writes no terminating null, so the length comes from its end pointer: 12 gives a
      // view of two characters.
      return {room.bytes, static_cast<size_t>(r.ptr - room.bytes)};
    }
  }
}

// Copies the value, since the view may point into the local room, which ends with this call.
std::string html_style_value(Object* document, int32_t id) {
  StyleRoom room;
  return std::string(html_style_view(document, id, room));
}

// Follows the rule of html_style_view: a style set to a numeric zero counts as not present.
bool html_style_present(Object* document, int32_t id) {
  StyleRoom room;
  return !html_style_view(document, id, room).empty();
}

Object* html_adapter(Object* document) { return genio_doc(document)->adapter; }

std::string html_text_attr(Object* object, int16_t id) {
  if (!object) return {};
  AttributeItem it = item_of(id, ty::text);
  // The type is checked again after the send, so an answer that came back as something other than
  // text gives an empty string rather than being read as one.
  if (failed(send(object, sel::get_attrs, it)) || it.status != 0 || it.type != ty::text) return {};
  return std::string(it.text_view());
}

// 0 stands for a null object, a failed send and a refused item as well as for a true zero, so
// callers cannot tell these apart.
int32_t html_int_attr(Object* object, int16_t id) {
  if (!object) return 0;
  AttributeItem it = item_of(id, ty::i32);
  if (failed(send(object, sel::get_attrs, it)) || it.status != 0) return 0;
  return item_int(it);
}

// The instance block is sized for HtmlDocData, the record that html_doc reaches, so fields added
// to that type get their room without a change here.
Status htmdoc(ClassRequest* request) {
  return setup_class(
      request, {"HTML", "DOCUMENT", "GENIO.DOCUMENT", kModules, kAttributes, int32_t(sizeof(HtmlDocData))}, kMethods);
}
