// The beginning and the end of an HTML body file: the content-type header,
// the prologue (HTML start, generator comment, head with title, meta element
// and style sheet, body start tag, start-up scripts) and the epilogue (the
// page's load and unload functions, the closing tags).
#include <cstdlib>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "host/core/log.h"
#include "host/core/options.h"

namespace {
// The largest int32_t value. It stands for "no limit" and is also the bound to which
// wrap_multiplier() clamps.
constexpr int32_t kNoWrapLimit = 2147483647;
// The number of bytes offered to the adapter for a resolved style-sheet address.
constexpr int32_t kHrefRoom = 512;
// Pending texts are written out before they fill the text-output document's
// pending list, so long on-load lists go in several writes.
constexpr size_t kPendingFlush = 197;

// A case-sensitive search for the keyword anywhere in the DEBUG option, so it may stand among
// others. An option that cannot be read counts as not set.
bool debug_keyword(std::string_view keyword) {
  std::string value;
  if (failed(xoptcgt("DEBUG", &value))) return false;
  return value.find(keyword) != std::string::npos;
}

// The style-sheet reference resolved by the adapter: its URL when given, else its file name.
Status style_sheet_link(Object* self, Object* adapter, const std::string& reference, HtmlWriter& w) {
  // The adapter answers into this buffer through the item's pointer, and the capacity tells it how
  // much room there is. The string must therefore live until out.text_view() has been used.
  std::string href(kHrefRoom, '\0');
  AttributeItem out = item_of(0, ty::text);
  out.v.counted.cap = kHrefRoom;
  out.p.ptr = href.data();
  Status s = send(adapter, sel::full_href, out, item_i32(attr::lookup_id, 0), item_text(attr::file_path, reference));
  if (failed(s)) return s;
  w.put("<link rel=\"stylesheet\" href=\"", hflag::conv).copy(html_escape(out.text_view()));
  w.put("\">", hflag::line);
  (void)self;
  return w.write();
}

}  // namespace

// Only queues text in the writer, and the caller writes it out. A meta text from the adapter
// replaces everything else and goes in unescaped, as ready-made attributes.
void html_meta_element(Object* self, Object* adapter, HtmlWriter& w) {
  const std::string meta = html_text_attr(adapter, attr::metatext);
  const std::string type = html_style_value(self, attr::content_type);
  const std::string charset = html_text_attr(adapter, attr::charset);
  const bool no_charset = html_int_attr(adapter, attr::no_charset) != 0;
  if (!meta.empty()) {
    w.put("<META ", hflag::conv).copy(meta, hflag::end).put(">", hflag::line);
    return;
  }
  // These two tests leave before the element is opened when neither a type nor a usable character
  // set would follow. Past them the content quote is certain to be opened, which the closing quote
  // at the end relies on.
  if (type.empty() && charset.empty()) return;
  if (no_charset && type.empty()) return;
  constexpr std::string_view kContent = " http-equiv=\"Content-type\" content=\"";
  w.put("<META", hflag::conv);
  if (!type.empty()) w.put(kContent, hflag::conv).copy(html_escape(type));
  if (!no_charset && !charset.empty()) {
    // With type "text/html" and character set "utf-8" the set follows the type after "; " in one
    // content value. Without a type, the set has to open the content attribute itself.
    w.put(type.empty() ? kContent : "; ", hflag::conv);
    w.put(" charset=", hflag::conv).copy(html_escape(charset));
  }
  w.put("\">", hflag::line);
}

// The name is passed with its leading blank and "=", as in " link=". An empty value writes
// nothing, so the browser's default stays in force instead of an empty attribute.
void html_quoted_attribute(Object* self, HtmlWriter& w, std::string_view name, int32_t id) {
  const std::string value = html_style_value(self, id);
  if (value.empty()) return;
  w.put(name, hflag::conv_quote).copy(html_escape(value), hflag::quote);
}

// A linked sheet comes before an embedded one, and only one of them is written. The embedded
// styles go straight through the document and not through this writer, so the caller must write
// its pending text first or it would come after them.
Status html_sheet_head(Object* self, Object* adapter, HtmlWriter& w) {
  std::string reference = html_text_attr(adapter, attr::stylesheet_ref);
  if (reference.empty()) reference = html_text_attr(adapter, attr::stylesheet_file);
  if (!reference.empty() && adapter) return style_sheet_link(self, adapter, reference, w);
  if (html_doc(self)->css) return send(self, sel::write_styles, item_i32(0, 1));
  return 0;
}

// Must run before the prologue, which uses the fixed background and the head text. A missing
// record or an unset slot gives 0, so no value from an earlier start remains.
Status html_file_defaults(Object* self, HtmlDocData* d) {
  AttributeItem* protection = d->record ? gen_slot_item(d->record, attr::protection) : nullptr;
  d->default_protection = protection && gen_slot_set(*protection) ? gen_slot_int(*protection) : 0;
  AttributeItem* fixed = d->record ? gen_slot_item(d->record, attr::fixed_background) : nullptr;
  d->fixed_background = fixed && gen_slot_set(*fixed) ? gen_slot_int(*fixed) : 0;
  // Copied into the document's pool because the style value is a temporary string, while the
  // prologue reads the head text later.
  return textout::owned_set(self->pool, &d->head_text, html_style_value(self, attr::head_text_style));
}

Status html_content_type_header(Object* self, bool type_line) {
  HtmlWriter w(self);
  const std::string type = html_style_value(self, attr::content_type);
  // Without type_line the type's line is still open, so the first empty put below ends it and the
  // second gives the blank line that must separate headers from content. Both are written even
  // when there is no type.
  if (!type.empty()) w.put("Content-type: ", hflag::conv).copy(type, type_line ? hflag::end : hflag::none);
  w.put("", hflag::line).put("", hflag::line);
  return w.write();
}

// The order matters: flushing the stream first would leave behind the text still held in the
// document's buffer. A document without a current stream counts as success.
Status html_flush_start(Object* self, HtmlDocData* d) {
  if (Status s = send(self, sel::flush_buf); failed(s)) return s;
  Object* stream = d->current_stream.object;
  return stream ? send(stream, sel::flush) : 0;
}

namespace {
// Writes the BODY start tag. The attributes up to the extra ones are common to both modes; the
// rest comes from write_style when the CSS flag is set, and from plain HTML attributes when it is
// not. The closing ">" is only queued, for the caller to write.
Status body_tag(Object* self, HtmlDocData* d, HtmlWriter& w) {
  // These names must match the functions in startup_stubs() and load_functions().
  w.put("<BODY onload=\"startup()\"", hflag::conv).put(" onunload=\"shutdown()\"", hflag::conv);
  if (d->fixed_background) w.put(" bgproperties=\"Fixed\"", hflag::conv);
  html_quoted_attribute(self, w, " vlink=", attr::visited_link_color);
  html_quoted_attribute(self, w, " alink=", attr::active_link_color);
  html_quoted_attribute(self, w, " link=", attr::link_color);
  html_quoted_attribute(self, w, " class=", attr::rule_name);
  html_quoted_attribute(self, w, " id=", attr::element_id);
  const std::string extra = html_style_value(self, attr::extra_attributes);
  if (!extra.empty()) w.put(" ", hflag::conv).copy(extra);
  // The tag so far has to be out before write_style is sent, because that method writes to the
  // document itself and its text would otherwise come before "<BODY".
  Status s = w.write();
  if (failed(s)) return s;
  if (d->css) {
    s = send(self, sel::write_style, item_i32(0, 1));
    if (failed(s)) return s;
  } else {
    html_quoted_attribute(self, w, " background=", attr::background_image);
    const std::pair<std::string_view, int16_t> margins[] = {{" leftmargin=", attr::margin_left},
                                                            {" topmargin=", attr::margin_top},
                                                            {" rightmargin=", attr::margin_right},
                                                            {" bottommargin=", attr::margin_bottom}};
    for (const auto& [name, id] : margins) {
      const std::string value = html_style_value(self, id);
      if (!value.empty()) w.put(name, hflag::conv).copy(html_escape(value));
    }
    html_quoted_attribute(self, w, " bgcolor=", attr::background_color);
    html_quoted_attribute(self, w, " style=", attr::inline_style);
    s = w.write();
    if (failed(s)) return s;
  }
  w.put(">", hflag::line);
  return 0;
}

// Steps 18: what the style puts before the content.
void before_content(Object* self, HtmlWriter& w) {
  // The HTML and the text go out as ready-made markup, while the image address is escaped because
  // it stands inside quotes. Everything is queued in the order markup, image, text.
  w.copy(html_style_value(self, attr::prehtml));
  const std::string image = html_style_value(self, attr::preimage);
  if (!image.empty()) w.put("<IMG SRC=", hflag::conv_quote).copy(html_escape(image), hflag::quote_end).put(">", hflag::line);
  w.copy(html_style_value(self, attr::pretext));
}

// The BODY tag calls startup() and shutdown() in any case, so empty versions must exist even if
// the epilogue writes no load functions. When it does, its later definitions replace these, as
// script functions of the same name do.
void startup_stubs(HtmlWriter& w) {
  for (std::string_view line : {"<SCRIPT LANGUAGE=\"JavaScript\">", "<!-- ",
                                "// This script is to load all object onLoad() functions ", "function startup(){ }",
                                "function shutdown(){ }", "//-->", "</SCRIPT>", ""})
    w.put(line, hflag::line);
}

// Sets _ie to true for a browser whose user agent names MSIE and Win but not Windows 3.1.
// "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)" gives true.
void browser_script(HtmlWriter& w) {
  for (std::string_view line :
       {"", "<SCRIPT LANGUAGE=\"JavaScript\">", "<!-- ", "var _info = navigator.userAgent",
        "var _ie = (_info.indexOf(\"MSIE\") > 0", "    && _info.indexOf(\"Win\") > 0",
        "    && _info.indexOf(\"Windows 3.1\") < 0)", "//-->", "</SCRIPT>", ""})
    w.put(line, hflag::line);
}

// Steps 6 to 21: everything of a body file that comes before the content.
Status prologue(Object* self, HtmlDocData* d, bool generic) {
  // One writer serves the whole prologue, and it is written out before each step that sends to the
  // document directly. Leaving out one of these writes would put the pieces in the wrong order.
  HtmlWriter w(self);
  Object* adapter = html_adapter(self);
  const std::string prologue_text = html_style_value(self, attr::prologue_text);
  // The style's prologue text comes before the HTML start tag, which leaves room for a document
  // type declaration.
  if (!prologue_text.empty()) w.copy(prologue_text, hflag::end);
  Status s = w.write();
  if (!failed(s)) s = send(self, sel::yol_tag, item_text(0, "PROLOGUE"));
  if (failed(s)) return s;
  w.put("", hflag::line).put("", hflag::line).put("<HTML>", hflag::line);
  w.put(generic ? "<!-- Generated by Quv Version 7 -->" : "<!-- Generated by Quv Software -->", hflag::line);
  if (failed(s = w.write())) return s;
  // The encoding comment is written only on request through the DEBUG option, and only when the
  // document knows an encoding name.
  if (debug_keyword("encoding_note")) {
    const std::string name = html_text_attr(self, attr::encoding_name);
    if (!name.empty())
      w.put("<!-- ENCODING ", hflag::conv).copy(html_comment_text(name)).put(" -->", hflag::line);
    if (failed(s = w.write())) return s;
  }
  const std::string_view title = textout::owned_view(d->title);
  w.put("<HEAD>", hflag::line).put("<TITLE>", hflag::conv);
  // HTML expects a title in the head, so a fixed one stands in when the document has none.
  if (title.empty()) w.put("Quv Output", hflag::conv);
  else w.copy(html_escape(title));
  w.put("</TITLE>", hflag::line);
  if (failed(s = w.write())) return s;
  html_meta_element(self, adapter, w);
  // Written out here because the next call may embed the styles directly through the document.
  if (failed(s = w.write())) return s;
  if (failed(s = html_sheet_head(self, adapter, w))) return s;
  const std::string_view head = textout::owned_view(d->head_text);
  if (!head.empty()) w.put(head, hflag::end);
  const std::string adapter_head = html_text_attr(adapter, attr::headtext);
  if (!adapter_head.empty()) w.copy(adapter_head, hflag::end);
  w.put("</HEAD>", hflag::line);
  if (failed(s = body_tag(self, d, w))) return s;
  before_content(self, w);
  startup_stubs(w);
  if (failed(s = w.write())) return s;
  // Starts the body's font only after the BODY tag and the stubs are out. It also keeps the markup
  // that is closed before outermost tables and opened again after them.
  if (failed(s = html_body_font_start(self))) return s;
  browser_script(w);
  return w.write();
}

// Style attribute 1858 as a whole number, truncated; none: no limit.
int32_t wrap_multiplier(Object* self) {
  const std::string text = html_style_value(self, attr::wrap_multiplier);
  // Examples: "12.9" gives 12, "-3.7" gives -3, and "1e12" is held at 2147483647. The clamp comes
  // before the cast because converting a double outside the int32_t range is undefined. Text that
  // does not begin with a number reads as 0.
  if (text.empty()) return kNoWrapLimit;
  const double v = std::strtod(text.c_str(), nullptr);
  return v >= kNoWrapLimit ? kNoWrapLimit : v <= -kNoWrapLimit ? -kNoWrapLimit : static_cast<int32_t>(v);
}

// "windowLoad_1();" ... for every graph object of the page.
Status numbered_calls(HtmlWriter& w, std::string_view name, int32_t count) {
  for (int32_t i = 1; i <= count; ++i) {
    // Each call queues three texts, hence the 3: at 194 pending there is still room up to 197, and
    // at 195 the writer is emptied first. A count of zero queues nothing.
    if (w.size() > kPendingFlush - 3) {
      Status s = w.write();
      if (failed(s)) return s;
    }
    w.put(name, hflag::conv).copy(std::to_string(i)).put("();", hflag::line);
  }
  return 0;
}

// Writes the real startup() and shutdown(), which call the numbered functions of the page's
// graphs. A single SCRIPT element spans both functions and is closed only at the end of the
// second.
Status load_functions(Object* self, Object* adapter, int32_t count) {
  HtmlWriter w(self);
  // This environment makes the style "StartUpFunction" current, so the extra attributes read below
  // are that style's text, used as script code at the end of startup().
  Status s = send(self, sel::env_start, item_i32(attr::no_cache, 1), item_text(attr::style, "StartUpFunction"));
  // Sets the adapter's number back to 0 for what follows. The caller has already read the count
  // and passes it in, so the calls below are not lost.
  if (!failed(s)) s = send(adapter, sel::set_onload, item_i32(0, 0));
  if (!failed(s)) s = send(self, sel::yol_tag, item_text(0, "STARTUP"));
  if (failed(s)) return s;
  for (std::string_view line : {"<SCRIPT LANGUAGE=\"JavaScript\">", "<!-- ",
                                "// This script is to load all object onLoad() functions ", "function startup(){", ""})
    w.put(line, hflag::line);
  if (failed(s = numbered_calls(w, "windowLoad_", count))) return s;
  const std::string extra = html_style_value(self, attr::extra_attributes);
  if (!extra.empty()) w.copy(extra, hflag::end);
  w.put("}", hflag::line).put("", hflag::line);
  // The text is written before the environment ends, so that it goes out under the style it was
  // made for.
  if (failed(s = w.write()) || failed(s = send(self, sel::env_end))) return s;
  if (failed(s = send(self, sel::yol_tag, item_text(0, "SHUTDOWN")))) return s;
  // The same arrangement for shutdown(): a new environment, so that the extra code now comes from
  // the style "ShutdownFunction".
  s = send(self, sel::env_start, item_i32(attr::no_cache, 1), item_text(attr::style, "ShutdownFunction"));
  if (failed(s)) return s;
  w.put("function shutdown(){", hflag::line).put("", hflag::line);
  if (failed(s = numbered_calls(w, "windowUnload_", count))) return s;
  const std::string shutdown_extra = html_style_value(self, attr::extra_attributes);
  if (!shutdown_extra.empty()) w.copy(shutdown_extra, hflag::end);
  for (std::string_view line : {"}", " ", "//-->", "</SCRIPT>", ""}) w.put(line, hflag::line);
  if (failed(s = w.write())) return s;
  return send(self, sel::env_end);
}

// Ends the page's content in a fixed order: the body font, the load functions, the style's closing
// texts, the EPILOGUE marker and last the closing tags.
Status epilogue(Object* self, HtmlDocData* d, Object* adapter) {
  AttributeItem current = item_of(attr::document_object, ty::object);
  AttributeItem onload = item_i32(0, 0);
  Status s = send(adapter, sel::get_attrs, current);
  // The count must be read here, before load_functions() sets it to 0.
  if (!failed(s)) s = send(adapter, sel::get_onload, onload);
  if (failed(s)) return s;
  // The prologue opens the body font through the document's font methods, so font_end closes it.
  // When the prologue is off and there is no CSS, the closing tag is written as plain text
  // instead.
  if (!d->prologue_off || d->css) {
    s = send(self, sel::font_end);
  } else {
    HtmlWriter w(self);
    s = w.put("</font>", hflag::conv).write();
  }
  if (failed(s)) return s;
  // The load functions go only into the document that the adapter names as its current one;
  // another document ending meanwhile gets its closing tags without them and leaves the adapter's
  // count alone.
  if (current.status == 0 && current.v.obj == self && failed(s = load_functions(self, adapter, onload.v.i32)))
    return s;
  if (failed(s = send(self, sel::put_style_item, item_i32(0, attr::posttext)))) return s;
  if (failed(s = send(self, sel::put_pre_post_style_items, item_i32(0, 0)))) return s;
  if (failed(s = send(self, sel::yol_tag, item_text(0, "EPILOGUE")))) return s;
  HtmlWriter w(self);
  return w.put("</BODY>", hflag::line).put("</HTML>", hflag::line).write();
}
}  // namespace

Status htmdoc_doc_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  // The parent's start runs first, and the style values are read after it. The defaults and the
  // CSS flag must be set before the prologue, because the head and the BODY tag test them. A
  // content-type header has to come before any HTML.
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  const bool generic = host_option_on("GENERIC");
  Status s = wobmth(self, context->parent, sel::doc_start, count, items);
  if (failed(s)) return s;
  d->wrap_multiplier = wrap_multiplier(self);
  if (failed(s = html_file_defaults(self, d))) return s;
  d->css = html_int_attr(html_adapter(self), attr::style_flag);
  if (d->open_heading_option && failed(s = html_content_type_header(self, false))) return s;
  if (!d->prologue_off && failed(s = prologue(self, d, generic))) return s;
  // Done even when the prologue is off, so that whatever the start has written reaches the stream
  // before the content follows.
  return html_flush_start(self, d);
}

Status htmdoc_doc_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  // There are three ways to end. A body page with its epilogue on gets the full epilogue. A
  // non-page file, or one without an adapter, goes straight to the parent. With the epilogue off,
  // only the font opened by the prologue is closed. The parent's end comes last in each case,
  // after this class's own text.
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  Object* adapter = html_adapter(self);
  if (adapter && !d->non_page && !d->epilogue_off) {
    Status s = epilogue(self, d, adapter);
    if (failed(s)) return s;
    return wobmth(self, context->parent, sel::doc_end, count, items);
  }
  if (!d->epilogue_off) return wobmth(self, context->parent, sel::doc_end, count, items);
  // With the prologue off as well, this class opened no body font, so there is nothing to close.
  if (!d->prologue_off) {
    Status s = send(self, sel::font_end);
    if (failed(s)) return s;
  }
  return wobmth(self, context->parent, sel::doc_end, count, items);
}
