// MARKUP.DOCUMENT's file selectors: each opens or closes one kind of file
// (body, contents or pages, code, data, frame, style sheet) with a fixed
// sequence of tagset events sent to the document itself. The document writes
// no byte of its own: the tagset's events write the file. A file whose
// openings were left out (no top matter) still gets its closings, against
// flag-stack entries pushed for the openings; one whose closings are left
// out (no bottom matter) pops what its openings pushed.
#include "destinations/markup/document/document_files.h"

#include <span>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/markup/classes.h"

namespace {

std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

Status start(Object* doc, int32_t event, std::initializer_list<AttributeItem> items = {}) {
  return markup_event(doc, {event}, items);
}
Status finish(Object* doc, int32_t event, std::initializer_list<AttributeItem> items = {}) {
  return markup_event(doc, {event, EventMode::finish}, items);
}
Status empty(Object* doc, int32_t event, std::initializer_list<AttributeItem> items = {}) {
  return markup_event(doc, {event, EventMode::empty}, items);
}

char style_letter(Object* doc, int16_t id) {
  AttributeItem* record = markup_doc(doc)->record;
  const AttributeItem* it = record ? gen_slot_item(record, id) : nullptr;
  return it ? gen_slot_letter(*it) : 0;
}

// What a body or contents file takes of its style for cleaning its texts.
void cleaning_settings(Object* doc) {
  MarkupDocData* d = markup_doc(doc);
  d->wrap_multiplier = markup_style_number(doc, attr::wrap_multiplier);
  d->default_protection = markup_style_number(doc, attr::protection);
}

// The references a file links to: the style sheet (2048, else 2047) and the
// code file (2651, else 2139). Without an adapter the caller's items name
// the style sheet, and the document says "initialize" once.
struct References {
  std::string stylesheet;
  std::string code;
};

Status references(Object* doc, int32_t count, AttributeItem* items, bool with_code, References* r) {
  MarkupDocData* d = markup_doc(doc);
  if (!d->adapter) {
    EventItems in(count, items);
    if (in.has(attr::style_flag)) d->env_setting = in.i32(attr::style_flag);
    r->stylesheet = in.text(attr::stylesheet_ref);
    if (r->stylesheet.empty()) r->stylesheet = in.text(attr::stylesheet_file);
    return with_code ? markup_event(doc, {0, EventMode::empty, false, "initialize"}) : 0;
  }
  d->env_setting = markup_adapter_int(doc, attr::style_flag);
  r->stylesheet = markup_adapter_text(doc, attr::stylesheet_ref);
  if (r->stylesheet.empty()) r->stylesheet = markup_adapter_text(doc, attr::stylesheet_file);
  if (!with_code) return 0;
  r->code = markup_adapter_text(doc, attr::code_url);
  if (r->code.empty()) r->code = markup_adapter_text(doc, attr::code_file);
  return 0;
}

// The style-sheet link (or the style sheet inside the file) and the code link.
Status links(Object* doc, const References& r, int32_t link_event) {
  std::string link;
  Status s = 0;
  if (!r.stylesheet.empty()) {
    if (failed(s = markup_link(doc, r.stylesheet, nullptr, &link))) return s;
    s = empty(doc, link_event, {item_text(attr::url, link)});
  } else {
    s = empty(doc, link_event, {item_text(attr::url, "")});
    if (!failed(s) && markup_doc(doc)->embedded_stylesheet) {
      s = start(doc, docevent::embedded_stylesheet);
      if (!failed(s)) s = send(doc, sel::write_styles, item_i32(0, 0));
      if (!failed(s)) s = finish(doc, docevent::embedded_stylesheet);
    }
  }
  if (failed(s) || r.code.empty()) return s;
  if (failed(s = markup_link(doc, r.code, nullptr, &link))) return s;
  return empty(doc, docevent::code_link, {item_text(attr::url, link)});
}

// The start-up and shut-down functions, each calling every on-load function.
Status functions(Object* doc, std::string_view style, int32_t event, int32_t loads) {
  Status s = send(doc, sel::env_start, item_i32(attr::no_cache, 1), item_i32(attr::element_kind, sel::doc_start),
                  item_text(attr::style, style));
  if (failed(s) || failed(s = start(doc, event))) return s;
  for (int32_t i = 1; i <= loads && !failed(s); ++i)
    s = empty(doc, docevent::windowload, {item_text(attr::value, "windowLoad_" + std::to_string(i) + "()")});
  if (!failed(s)) s = finish(doc, event);
  return failed(s) ? s : send(doc, sel::env_end, item_i32(attr::element_kind, sel::doc_start));
}

Status javascript(Object* doc) {
  const int32_t loads = markup_adapter_int(doc, attr::onload_count);
  Status s = start(doc, docevent::javascript);
  if (!failed(s)) s = functions(doc, "StartUpFunction", docevent::startup_function, loads);
  if (!failed(s)) s = functions(doc, "ShutdownFunction", docevent::shutdown_function, loads);
  return failed(s) ? s : finish(doc, docevent::javascript);
}

// The events that open a file, from the file event to the end of its head.
struct Opening {
  int32_t file, head, meta, auth, title, link;
  bool prologue;   // yol_tag "PROLOGUE" after the file event
  bool titled;     // the title event carries the title
  bool auth_last;  // the authoring event after the title
};
constexpr Opening kDoc = {docevent::doc,
                          docevent::doc_head,
                          docevent::doc_meta,
                          docevent::auth_oper,
                          docevent::doc_title,
                          docevent::stylesheet_link,
                          true,
                          true,
                          false};
constexpr Opening kContents = {docevent::contents,
                               docevent::contents_head,
                               docevent::doc_meta,
                               docevent::contents_auth_oper,
                               docevent::content_title,
                               docevent::contents_stylesheet_link,
                               true,
                               true,
                               true};
constexpr Opening kCode = {docevent::code_file,
                           docevent::code_head,
                           docevent::code_meta,
                           docevent::code_auth_oper,
                           docevent::code_title,
                           docevent::code_stylesheet_link,
                           false,
                           false,
                           false};
constexpr Opening kData = {docevent::data_file,
                           docevent::data_head,
                           docevent::data_meta,
                           docevent::data_auth_oper,
                           docevent::data_title,
                           docevent::data_stylesheet_link,
                           false,
                           false,
                           false};

Status title_event(Object* doc, const Opening& o, const std::string& title, std::string_view style) {
  if (!o.titled) return empty(doc, o.title);
  if (style.empty()) return empty(doc, o.title, {item_text(attr::value, title)});
  return empty(doc, o.title, {item_text(attr::value, title), item_text(attr::style, style)});
}

// The file event, its head with meta, authoring and title; the head stays open.
// A contents or pages file names its title element on the title event, so a
// tagset can tell the two files' heads apart when no title is given.
Status open_head(Object* doc, const Opening& o, std::string_view title_style = {}) {
  const std::string meta = markup_adapter_text(doc, attr::metatext);
  const std::string head = markup_adapter_text(doc, attr::headtext);
  const std::string title(markup_text(markup_doc(doc), MarkupText::title));
  Status s = start(doc, o.file);
  if (!failed(s) && o.prologue) s = send(doc, sel::yol_tag, item_text(0, "PROLOGUE"));
  if (!failed(s)) s = start(doc, o.head, {item_text(attr::value, head)});
  if (!failed(s)) s = empty(doc, o.meta, {item_text(attr::value, meta)});
  if (!failed(s) && !o.auth_last) s = empty(doc, o.auth);
  if (!failed(s)) s = title_event(doc, o, title, title_style);
  if (!failed(s) && o.auth_last) s = empty(doc, o.auth);
  return s;
}

Status dynamic(Object* doc) { return markup_doc(doc)->open_heading_option ? empty(doc, docevent::dynamic) : 0; }

}  // namespace

YOL_METHOD(mupdoc_doc_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::doc_start, all(count, items));
  if (failed(s)) return s;
  MarkupDocData* d = markup_doc(self);
  d->kind = filekind::body;
  cleaning_settings(self);
  References r;
  if (failed(s = references(self, count, items, true, &r)) || failed(s = dynamic(self))) return s;
  if (d->prologue_off) return empty(self, docevent::no_top);
  if (failed(s = open_head(self, kDoc)) || failed(s = links(self, r, kDoc.link))) return s;
  if (d->adapter && failed(s = javascript(self))) return s;
  if (failed(s = finish(self, docevent::doc_head))) return s;
  return start(self, docevent::doc_body, {item_text(attr::style, "Body")});
}

YOL_METHOD(mupdoc_contents_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::doc_start, all(count, items));
  if (failed(s)) return s;
  MarkupDocData* d = markup_doc(self);
  cleaning_settings(self);
  References r;
  if (failed(s = references(self, count, items, false, &r))) return s;
  if (d->adapter) {
    r.code = markup_adapter_text(self, attr::code_url);
    if (r.code.empty()) r.code = markup_adapter_text(self, attr::code_file);
  }
  if (failed(s = dynamic(self))) return s;
  if (d->prologue_off) return 0;
  const bool contents = d->kind == filekind::contents;
  const std::string_view title_style = contents ? "Contenttitle" : "PagesTitle";
  if (failed(s = open_head(self, kContents, title_style)) || failed(s = links(self, r, kContents.link))) return s;
  if (failed(s = finish(self, docevent::contents_head))) return s;
  if (failed(s = start(self, docevent::contents_body, {item_text(attr::style, contents ? "Contents" : "Pages")})))
    return s;
  s = empty(self, docevent::contents_title, {item_text(attr::style, title_style)});
  return failed(s) ? s
                   : start(self, docevent::contents_list, {item_text(attr::style, contents ? "Contents" : "Pages")});
}

namespace {
// Code and data files: a head linking the style sheet, then the body.
Status code_or_data(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, int32_t kind,
                    const Opening& o, int32_t body) {
  Status s = send_to(self, context->parent, sel::doc_start, all(count, items));
  if (failed(s)) return s;
  MarkupDocData* d = markup_doc(self);
  d->kind = kind;
  d->env_setting = markup_adapter_int(self, attr::style_flag);
  std::string reference = markup_adapter_text(self, attr::stylesheet_ref);
  if (reference.empty()) reference = markup_adapter_text(self, attr::stylesheet_file);
  if (d->prologue_off) return 0;
  std::string link;
  if (failed(s = open_head(self, o)) || failed(s = markup_link(self, reference, self, &link))) return s;
  if (failed(s = empty(self, o.link, {item_text(attr::url, link)})) || failed(s = finish(self, o.head))) return s;
  return start(self, body);
}

}  // namespace

YOL_METHOD(mupdoc_code_start) {
  TraceGuard trace(self, context, selector);
  return code_or_data(self, context, count, items, filekind::code, kCode, docevent::code_body);
}

YOL_METHOD(mupdoc_data_start) {
  TraceGuard trace(self, context, selector);
  return code_or_data(self, context, count, items, filekind::data, kData, docevent::data_body);
}

YOL_METHOD(mupdoc_stylesheet_start) {
  (void)count, (void)items;
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  d->kind = filekind::stylesheet;
  // Without top matter the sheet's opening event is left out like every
  // file's: its end finishes it against the entry doc_end pushes for it.
  Status s = d->prologue_off ? 0 : start(self, docevent::stylesheet);
  return failed(s) ? s : send(self, sel::write_styles, item_i32(0, 0));
}

namespace {
Object* object_at(int32_t count, AttributeItem* items, int32_t k) {
  return k < count && items[k].type == ty::object ? items[k].v.obj : nullptr;
}

// A frame of a file: its link (empty without the file).
Status frame(Object* doc, int32_t event, Object* file) {
  std::string link;
  if (file)
    if (Status s = markup_link(doc, "", file, &link); failed(s)) return s;
  return markup_event(doc, {event, EventMode::empty},
                      {item_i32(attr::event_current_style, 1), item_text(attr::url, link)});
}

}  // namespace

YOL_METHOD(mupdoc_top_page) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  d->kind = filekind::frame;
  if (d->env_mgr) send(d->env_mgr, sel::set_attrs, item_i32(attr::style_flag, 0));
  AttributeItem open[] = {item_i32(attr::no_cache, 1), item_i32(attr::element_kind, sel::top_page),
                          item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  Status s = send_to(self, context->parent, sel::env_start, std::span(open));
  if (failed(s)) return s;
  const FrameLayout layout = markup_frame_layout(style_letter(self, attr::frame_position));
  Object* body = object_at(count, items, 3);
  Object* contents = object_at(count, items, 4);
  Object* pages = object_at(count, items, 5);
  std::string body_link;
  if (failed(s = markup_link(self, "", body, &body_link)) || failed(s = dynamic(self))) return s;
  if (!d->prologue_off) {
    const Opening top = {
        docevent::top_file, docevent::top_head, docevent::top_meta, 0, docevent::top_title, 0, false, true, false};
    const std::string meta = markup_adapter_text(self, attr::metatext);
    const std::string head = markup_adapter_text(self, attr::headtext);
    s = start(self, top.file);
    if (!failed(s)) s = start(self, top.head, {item_text(attr::value, head)});
    if (!failed(s)) s = empty(self, top.meta, {item_text(attr::value, meta)});
    if (!failed(s)) s = empty(self, top.title, {item_text(attr::value, markup_text(d, MarkupText::title))});
    if (!failed(s)) s = finish(self, top.head);
    if (failed(s)) return s;
  }
  s = start(self, docevent::top_code,
            {item_text(attr::visible_columns, layout.columns),
             item_text(attr::value_type, layout.contents_first ? "f" : "l")});
  if (!failed(s) && !layout.contents_first) s = frame(self, docevent::body_frame, body);
  if (!failed(s)) s = frame(self, docevent::content_frame, contents);
  if (!failed(s)) s = frame(self, docevent::pages_frame, pages);
  if (!failed(s) && layout.contents_first) s = frame(self, docevent::body_frame, body);
  return failed(s) ? s : finish(self, docevent::top_code);
}

namespace {
// ---- the end of a file ----

// What a file's openings leave on the flag stack, oldest first: an entry
// that opened nothing, or one that opened the style named.
struct Left {
  int32_t entries;
  const char* styles[3];  // null: the entry opened nothing
};
Left left_by(int32_t kind) {
  switch (kind) {
    case filekind::body:
      return {2, {nullptr, "Body"}};
    case filekind::contents:
      return {3, {nullptr, "Contents", "Contents"}};
    case filekind::pages:
      return {3, {nullptr, "Pages", "Pages"}};
    case filekind::code:
    case filekind::data:
      return {2, {nullptr, nullptr}};
    default:
      return {1, {nullptr}};
  }
}

// No top matter: the entries the openings would have left.
Status push_openings(Object* doc, int32_t kind) {
  const Left l = left_by(kind);
  for (int32_t i = 0; i < l.entries; ++i) {
    Status s = 0;
    if (l.styles[i])
      s = send(doc, sel::env_start, item_i32(attr::element_kind, sel::event_out), item_text(attr::style, l.styles[i]));
    if (failed(s) || failed(s = markup_push_flag(doc, l.styles[i] != nullptr))) return s;
  }
  return 0;
}

Status pop_and_end(Object* doc, bool end) {
  bool opened = false;
  Status s = markup_pop_flag(doc, &opened);
  if (failed(s) || !end) return s;
  return send(doc, sel::env_end, item_i32(attr::element_kind, 4));
}

// No bottom matter: the entries the openings left go, their environments ended.
Status pop_openings(Object* doc, int32_t kind) {
  MarkupDocData* d = markup_doc(doc);
  Status s = 0;
  switch (kind) {
    case filekind::body: {
      s = pop_and_end(doc, false);
      const bool body_named = d->calls && d->calls->table && d->calls->table->count() > docevent::doc_body;
      if (!failed(s) && body_named) s = pop_and_end(doc, true);
      return s;
    }
    case filekind::contents:
    case filekind::pages:
      s = pop_and_end(doc, false);
      if (!failed(s)) s = pop_and_end(doc, true);
      return failed(s) ? s : pop_and_end(doc, true);
    case filekind::code:
    case filekind::data:
      s = pop_and_end(doc, false);
      return failed(s) ? s : pop_and_end(doc, false);
    default:
      return pop_and_end(doc, false);
  }
}

Status closings(Object* doc, int32_t count, AttributeItem* items) {
  MarkupDocData* d = markup_doc(doc);
  const int32_t kind = d->adapter ? d->kind : filekind::body;
  Status s = 0;
  switch (kind) {
    case filekind::stylesheet:
      return finish(doc, docevent::stylesheet);
    case filekind::frame:
      s = finish(doc, docevent::top_file);
      return failed(s) ? s : send(doc, sel::env_end, item_i32(attr::element_kind, 4));
    case filekind::code:
      s = finish(doc, docevent::code_body);
      return failed(s) ? s : finish(doc, docevent::code_file);
    case filekind::data:
      s = finish(doc, docevent::data_body);
      return failed(s) ? s : finish(doc, docevent::data_file);
    case filekind::contents:
    case filekind::pages:
      s = finish(doc, docevent::contents_list);
      if (!failed(s)) s = finish(doc, docevent::contents_body);
      return failed(s) ? s : finish(doc, docevent::contents);
    default:
      s = send(doc, sel::yol_tag, item_text(0, "EPILOGUE"));
      if (!failed(s)) s = markup_event(doc, {docevent::doc_body, EventMode::finish}, {}, count, items);
      return failed(s) ? s : markup_event(doc, {docevent::doc, EventMode::finish}, {}, count, items);
  }
}

}  // namespace

YOL_METHOD(mupdoc_doc_end) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  const bool no_top = d->prologue_off != 0, no_bottom = d->epilogue_off != 0;
  Status s = 0;
  if (no_top && !no_bottom && d->adapter) s = push_openings(self, d->kind);
  if (!no_top && no_bottom && d->adapter) s = pop_openings(self, d->kind);
  if (!failed(s)) s = no_bottom ? empty(self, docevent::no_bottom) : closings(self, count, items);
  if (failed(s)) return s;
  return send_to(self, context->parent, sel::doc_end, all(count, items));
}
