// The start of a contents or pages file (`contents_start`): head, outline
// style sheet, the outline script or a reference to the code file, and the
// body start tag; and the outline script itself (`code_start`), which is the
// whole content of a code file. The script opens and closes the nested lists
// of links when the reader clicks them.
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/env_mgr.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "yol/include/yol_services.h"

namespace {
// The script's pending texts are written out at its check points once this
// many are queued, well inside the text-output document's pending list.
constexpr size_t kScriptFlush = 100;

// Either text may be empty or begin with an n; the style rules then say "none" in its place, see
// html_bullet_counts.
struct Bullets {
  std::string list;   // "ContentProcName": the UL rule
  std::string entry;  // "ContentItem": the DL rule and the script's list style
};

// The "ContentFolder" step passes no place for a bullet, so it only opens and closes that
// element's environment, yet its failure still fails the whole read. The steps stop at the first
// failure.
Status read_bullets(Object* self, Bullets* b) {
  Status s = html_element_bullet(self, "ContentProcName", &b->list);
  if (!failed(s)) s = html_element_bullet(self, "ContentItem", &b->entry);
  if (!failed(s)) s = html_element_bullet(self, "ContentFolder", nullptr);
  return s;
}

// The result is a view into the argument, so the string must outlive the view; the callers pass
// members of a Bullets that lives until the text is written.
std::string_view bullet_or_none(const std::string& bullet) {
  return html_bullet_counts(bullet) ? std::string_view(bullet) : std::string_view("none");
}

// The file's own element becomes the current environment, the caller's items after it.
Status open_file_element(Object* self, int32_t count, AttributeItem* items, bool no_cache) {
  AttributeItem call[3] = {item_i32(attr::element_kind, sel::doc_start)};
  // The first slot is filled already, so n is both the next free slot and the number of items
  // sent: 1 with neither option, 3 with no_cache and a caller's list.
  size_t n = 1;
  if (no_cache) call[n++] = item_i32(attr::no_cache, 1);
  if (count > 0) call[n++] = item_list(kContinueList, items, static_cast<uint16_t>(count));
  return send(self, sel::env_start, std::span(call, n));
}

// The outline style sheet, with the mouse-over class when the style has a
// "FolderAction" element.
Status outline_sheet(Object* self, const Bullets& b, HtmlWriter& w) {
  for (std::string_view line : {"<STYLE TYPE=\"text/css\">", "<!-- ", "/* Outline Style Sheet */", " ",
                                "  UL { cursor: hand;"})
    w.put(line, hflag::line);
  // For the bullet "disc" the rule ends in "list-style-type: disc;}", for an empty one in
  // "list-style-type: none;}". Only a bullet taken from the style is put without the conv flag.
  w.put("    list-style-type: ", hflag::conv).put(bullet_or_none(b.list), html_bullet_counts(b.list) ? 0 : hflag::conv);
  w.put(";}", hflag::line).put(" ", hflag::line).put("  DL { cursor: hand;", hflag::line);
  w.put("    list-style-type: ", hflag::conv).put(bullet_or_none(b.entry), html_bullet_counts(b.entry) ? 0 : hflag::conv);
  w.put(";}", hflag::line);
  for (std::string_view line : {" ", "// so Netscape wont indent so far ", "DL {marginLeft: -12pt}", " ",
                                "SPAN {cursor: hand} ", " "})
    w.put(line, hflag::line);
  Status s = w.write();
  if (failed(s)) return s;
  if (Object* action = html_style_element(self, "FolderAction")) {
    // Inside this environment html_style_value answers for "FolderAction" instead of the file's
    // own element, so it has to be closed again before body_start reads the margins and colours.
    if (failed(s = send(self, sel::env_start, item_obj(attr::style, action)))) return s;
    w.put(" ", hflag::line).put(".action { ", hflag::line);
    const std::pair<std::string_view, int32_t> properties[] = {{"Color: ", attr::foreground_color},
                                                               {"Font-Family: ", attr::font_face},
                                                               {"Size: ", attr::font_size},
                                                               {"Font-weight: ", attr::font_weight},
                                                               {"Font-style: ", attr::font_style}};
    // A property without a value gets no line at all. The value lives for one pass while the queue
    // is written after the loop, hence copy for it and put for the literals.
    for (const auto& [name, id] : properties) {
      const std::string value = html_style_value(self, id);
      if (!value.empty()) w.put(name, hflag::conv).copy(value).put(";", hflag::line);
    }
    w.put("}", hflag::line).put(" ", hflag::line);
    if (failed(s = w.write()) || failed(s = send(self, sel::env_end))) return s;
  }
  return w.put("-->", hflag::line).put("</STYLE>", hflag::line).put(" ", hflag::line).put(" ", hflag::line).write();
}

// With a reference the page only names the code file and code_start is not sent. Without one, the
// same script is written between the page's SCRIPT tags by sending code_start to this document.
Status script(Object* self, HtmlDocData* d, const std::string& reference, HtmlWriter& w) {
  if (!reference.empty()) {
    w.put("<SCRIPT LANGUAGE=\"JavaScript\" src=\"", hflag::conv).copy(html_escape(html_href_encode(reference)));
    return w.put("\">", hflag::line).put("</SCRIPT>", hflag::line).write();
  }
  // The start tag is written out before code_start is sent, because that method fills and writes
  // an HtmlWriter of its own; text still queued here would come out after the script.
  Status s = w.put("<SCRIPT LANGUAGE=\"JavaScript\">", hflag::line).put("<!-- ", hflag::line).write();
  if (failed(s)) return s;
  // Tells code_start to write the style end tag in its in-page form. The flag is cleared before
  // the status is looked at, so a failed script doesn't leave it set for a later code file.
  d->script_in_page = 1;
  s = send(self, sel::code_start);
  d->script_in_page = 0;
  if (failed(s)) return s;
  // code_start sets non_page when it succeeds, which is right for a code file; here the output is
  // still a page, so the mark is taken back.
  d->non_page = 0;
  return w.put("", hflag::line).put("//-->", hflag::line).put("</SCRIPT>", hflag::line).write();
}

// The tag stays open from "<BODY" to the ">" near the end, so whatever is written in between has
// to be attributes. Margins without a value are left out.
Status body_start(Object* self, HtmlDocData* d, HtmlWriter& w) {
  w.put("<BODY", hflag::conv);
  const std::pair<std::string_view, int16_t> margins[] = {{" leftmargin=", attr::margin_left},
                                                          {" topmargin=", attr::margin_top},
                                                          {" rightmargin=", attr::margin_right},
                                                          {" bottommargin=", attr::margin_bottom}};
  for (const auto& [name, id] : margins) {
    const std::string value = html_style_value(self, id);
    if (!value.empty()) w.put(name, hflag::conv).copy(html_escape(value));
  }
  const std::string extra = html_style_value(self, attr::extra_attributes);
  if (!extra.empty()) w.put(" ", hflag::conv).copy(extra);
  if (d->fixed_background) w.put(" bgproperties=\"Fixed\"", hflag::conv);
  // The queue goes out first so that anything write_style puts out follows the margins within the
  // same tag.
  Status s = w.write();
  if (failed(s)) return s;
  // With css on, the look of the body is left to write_style; otherwise background, bgcolor and
  // style are written as attributes. The link colours, class and id follow in both cases.
  if (d->css) {
    html_clear_justify(self);
    if (failed(s = send(self, sel::write_style, item_i32(0, 1)))) return s;
  } else {
    html_quoted_attribute(self, w, " background=", attr::background_image);
    html_quoted_attribute(self, w, " bgcolor=", attr::background_color);
    html_quoted_attribute(self, w, " style=", attr::inline_style);
    if (failed(s = w.write())) return s;
  }
  html_quoted_attribute(self, w, " vlink=", attr::visited_link_color);
  html_quoted_attribute(self, w, " alink=", attr::active_link_color);
  html_quoted_attribute(self, w, " link=", attr::link_color);
  html_quoted_attribute(self, w, " class=", attr::rule_name);
  html_quoted_attribute(self, w, " id=", attr::element_id);
  w.put(">", hflag::line);
  // The tag is closed by now, so these texts are body content, in the order prehtml, preimage,
  // pretext. They are written before font_start is sent and so stand ahead of what that puts out.
  w.copy(html_style_value(self, attr::prehtml));
  const std::string image = html_style_value(self, attr::preimage);
  if (!image.empty())
    w.put("<IMG SRC=", hflag::conv_quote).copy(html_escape(image), hflag::quote).put("><br>", hflag::conv);
  w.copy(html_style_value(self, attr::pretext));
  if (failed(s = w.write())) return s;
  return send(self, sel::font_start);
}

// Everything of the file before its lists.
Status head_and_body(Object* self, HtmlDocData* d, Object* adapter, const Bullets& b, const std::string& reference,
                     bool generic) {
  // One writer serves the whole head. Each step writes its queue before another method of the
  // document is called, which keeps the pieces in page order.
  HtmlWriter w(self);
  const std::string prologue_text = html_style_value(self, attr::prologue_text);
  if (!prologue_text.empty()) w.copy(prologue_text, hflag::end);
  w.put("", hflag::line).put("", hflag::line).put("<HTML> ", hflag::line);
  w.put(generic ? "<!-- Generated by Quv Version 7 -->" : "<!-- Generated by Quv Software -->", hflag::line);
  w.put("<HEAD>", hflag::line);
  Status s = w.write();
  if (failed(s)) return s;
  html_meta_element(self, adapter, w);
  if (failed(s = w.write())) return s;
  const std::string_view title = textout::owned_view(d->title);
  w.put("<TITLE>", hflag::conv);
  if (title.empty()) w.put("Quv Output Table of Contents", hflag::conv);
  else w.copy(html_escape(title));
  w.put("</TITLE>", hflag::line);
  // The document's own head text comes before the adapter's, and both come before the style sheets
  // and the script.
  const std::string_view head = textout::owned_view(d->head_text);
  if (!head.empty()) w.put(head, hflag::end);
  const std::string adapter_head = html_text_attr(adapter, attr::headtext);
  if (!adapter_head.empty()) w.copy(adapter_head, hflag::end);
  if (failed(s = w.write()) || failed(s = html_sheet_head(self, adapter, w))) return s;
  if (failed(s = outline_sheet(self, b, w)) || failed(s = script(self, d, reference, w))) return s;
  for (std::string_view line : {" ", "<STYLE TYPE=\"text/javascript\">", "<!--",
                                "  contextual(tags.UL, tags.DL).display = \"block\";", "//-->", "</STYLE>", "</HEAD>"})
    w.put(line, hflag::line);
  if (failed(s = w.write())) return s;
  return body_start(self, d, w);
}

// The folder images of the outline: open and closed, from "FolderAction".
struct FolderImages {
  std::string open;
  std::string closed;
};

// Without a "FolderAction" element both names stay empty and the status is still good; the script
// then holds "" for its images and skips swapping them. The element's preimage is the open folder,
// its postimage the closed one.
Status folder_images(Object* self, FolderImages* images) {
  Object* action = html_style_element(self, "FolderAction");
  if (!action) return 0;
  Status s = send(self, sel::env_start, item_obj(attr::style, action));
  if (failed(s)) return s;
  images->open = html_style_value(self, attr::preimage);
  images->closed = html_style_value(self, attr::postimage);
  return send(self, sel::env_end);
}

// A check point of the script: the queue goes out once it is long.
Status check_point(HtmlWriter& w) { return w.size() > kScriptFlush ? w.write() : 0; }

// The check comes after the whole group is queued, so a group adds to what was already waiting: a
// queue of 100 stays, one of 101 is written.
Status script_lines(HtmlWriter& w, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) w.put(line, hflag::line);
  return check_point(w);
}

// These functions use openImage, closeImage and display_mode, which outline_script declares ahead
// of them. The last group may still be queued on return; the write in htmdoc_code_start sends it.
Status outline_functions(HtmlWriter& w) {
  // The scan runs in document order from tagPos while still inside the clicked item and stops at
  // the first nested list, so images of inner items aren't touched. indexOf is used because the
  // browser reports src as a full address, while the image name may be a relative one.
  Status s = script_lines(
      w, {"// Change folder to open or close as appropriate", "function changeFolder(actionTag, tagPos) {",
          "  while (actionTag.contains(document.all(tagPos))) {", "    var tag = document.all(tagPos);",
          "    if (tag.tagName == \"DL\" || tag.tagName == \"UL\") return;", "    if (tag.tagName == \"IMG\") {",
          "      if (tag.src.indexOf(closeImage) != -1) { tag.src = openImage; return; }",
          "      if (tag.src.indexOf(openImage) != -1) { tag.src = closeImage; return; }", "    }", "    tagPos++;",
          "    if (tagPos >= document.all.length) return;", "  }", "}", " "});
  if (failed(s)) return s;
  // Climbs from the clicked element to the nearest LI or DT. A click outside the lists gives null,
  // and outline then does nothing.
  s = script_lines(w, {"// Source Code for Outlining", "function checkParent(src) {", "  while (src != null) {",
                       "    if (src.tagName == \"LI\" || src.tagName == \"DT\") return src;",
                       "    src = src.parentElement;", "  }", "  return null;", "}", " "});
  if (failed(s)) return s;
  // sourceIndex + 1 is the first element after the item's own tag. Only the first nested list is
  // toggled, and cancelBubble keeps the click from going further up.
  s = script_lines(
      w, {"function outline() {     ", "  var open = checkParent(event.srcElement);", "  if (open == null) return;",
          "  var pos = open.sourceIndex + 1;", "  if (openImage != \"\" && closeImage != \"\")",
          "    changeFolder(open, pos);", "  while (pos < document.all.length && open.contains(document.all(pos))) {",
          "    var tag = document.all(pos);", "    if (tag.tagName == \"DL\" || tag.tagName == \"UL\") {",
          "      toggleView(pos);", "      break;", "    }", "    pos++;", "  }", "  event.cancelBubble = true;", "}",
          " "});
  if (failed(s)) return s;
  // style.display shows only what was set on the element itself, so a list hidden by the style
  // sheet reads "". Counting "" as hidden makes the first click open it.
  s = script_lines(w, {"function toggleView(pos){", "  var tag = document.all(pos);",
                       "  if (tag.style.display == \"\" || tag.style.display == \"none\")",
                       "    tag.style.display = \"block\";", "  else", "    tag.style.display = \"none\";", "}", " ",
                       "function doAction(){", "  if (event.srcElement.tagName == \"SPAN\")",
                       "    event.srcElement.className = \"action\";", "}", " ", "function undoAction(){",
                       "  if (event.srcElement.tagName == \"SPAN\")", "    event.srcElement.className = \"\";", "}",
                       " "});
  if (failed(s)) return s;
  // display_mode starts as "none", so the first call turns it to "block" and opens the lists; the
  // next one closes them.
  s = script_lines(w, {"function expandAll(level){", "  display_mode = display_mode == \"none\" ? \"block\" : \"none\";",
                       "  setDisplay('DL', level);", "  setDisplay('UL', level);", "}", " "});
  if (failed(s)) return s;
  // depth is the number of lists around a list; those at 0 or 1 are left alone. With level 3, a
  // list at depth 2 changes display and its first folder image, one at depth 3 changes display
  // only, and one at depth 4 is skipped. No level, or one of 0 or less, counts as 10000.
  return script_lines(
      w, {"function setDisplay(list_type, level) {", "  if (level == null || level <= 0) level = 10000;",
          "  var lists = document.all.tags(list_type);", "  for (var i = 0; i < lists.length; i++) {",
          "    var depth = 0;", "    var up = lists[i].parentElement;",
          "    while (up != null && up.tagName != \"BODY\" && depth <= level) {",
          "      if (up.tagName == \"DL\" || up.tagName == \"UL\") depth++;", "      up = up.parentElement;", "    }",
          "    if (depth > level || depth <= 1) continue;", "    lists[i].style.display = display_mode;",
          "    if (depth == level || openImage == \"\" || closeImage == \"\") continue;",
          "    var pos = lists[i].sourceIndex + 1;",
          "    while (pos < document.all.length && lists[i].contains(document.all(pos))) {",
          "      var tag = document.all(pos);", "      if (tag.tagName == \"DL\" || tag.tagName == \"UL\") break;",
          "      if (tag.tagName == \"IMG\") {",
          "        tag.src = display_mode == \"none\" || display_mode == \"\" ? closeImage : openImage;",
          "        break;", "      }", "      pos++;", "    }", "  }", "}"});
}

// The "if" opened in the first group is closed by the "}" after the image preloading, so hiding
// the lists and setting the events happen only in the browser tested for. Elsewhere the lists stay
// open.
Status outline_script(HtmlWriter& w, const Bullets& b, const FolderImages& images, bool in_page) {
  Status s = script_lines(w, {"// This script controls the expanding ", "// and collapsing of lists in MSIE 4.0.", "//",
                              "// Check for MSIE 4.0.", "var msie4 = 0;", "var ver = parseInt(navigator.appVersion);",
                              "if (navigator.userAgent.indexOf(\"MSIE\") > -1 && ver >= 4){", "  msie4 = 1;",
                              "  // Add style sheet info that screws up Netscape 4"});
  if (failed(s)) return s;
  // These pieces form one quoted script string, which can't run over a line end, so the line flag
  // comes only with the piece that closes it.
  w.put("  document.write('<STYLE TYPE=\"text/css\">", hflag::conv).put(" UL DL { display:none;", hflag::conv);
  w.put(" cursor: hand;", hflag::conv).put(" list-style-type: ", hflag::conv);
  w.put(bullet_or_none(b.entry), hflag::conv).put(";", hflag::conv).put(" margin-left: 10pt} ", hflag::conv);
  // Inside a page's SCRIPT element the string's end tag is written "<\/":
  // the same string to the script, but no end tag to the page's reader.
  w.put(in_page ? " <\\/STYLE>');" : " </STYLE>');", hflag::line);
  s = script_lines(w, {" ", "  // Set document events", "  document.onclick = outline;",
                       "  document.onmouseover = doAction;", "  document.onmouseout = undoAction;", " ",
                       "  // Initialize expander", "  var display_mode = \"none\"", " ",
                       "  // Set images to use for folders"});
  if (failed(s)) return s;
  // The images stand inside a script string: escaped so that they cannot end it.
  w.put("  var openImage = \"", hflag::conv).copy(html_script_string(images.open)).put("\";", hflag::line);
  w.put("  var closeImage = \"", hflag::conv).copy(html_script_string(images.closed)).put("\";", hflag::line);
  s = script_lines(w, {" ", "  // Preload images so they're in the cache", "  image1 = new Image ();",
                       "  image1.src = openImage;", "  image2 = new Image ();", "  image2.src = closeImage;", "}",
                       " "});
  if (failed(s)) return s;
  return outline_functions(w);
}
}  // namespace

// Reads the adapter's settings, opens the file's element and writes the start of the page. The
// element is left open on return, unlike in htmdoc_code_start.
Status htmdoc_contents_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  const bool generic = host_option_on("GENERIC");
  Object* adapter = html_adapter(self);
  d->css = html_int_attr(adapter, attr::style_flag);
  // The code address wins over the code file name; when both are empty the script goes into the
  // page itself.
  std::string reference = html_text_attr(adapter, attr::code_url);
  if (reference.empty()) reference = html_text_attr(adapter, attr::code_file);
  Bullets b;
  Status s = read_bullets(self, &b);
  if (failed(s) || failed(s = open_file_element(self, count, items, false))) return s;
  if (failed(s = html_file_defaults(self, d))) return s;
  if (d->open_heading_option && failed(s = html_content_type_header(self, true))) return s;
  // With the prologue off, nothing from the prologue text to the body tag is written, but the
  // element is open and the file defaults are set all the same.
  if (!d->prologue_off && failed(s = head_and_body(self, d, adapter, b, reference, generic))) return s;
  return html_flush_start(self, d);
}

// Serves both a separate code file and the script inside a page; script_in_page tells them apart.
// It opens its own element with no_cache and closes it again once the script is written.
Status htmdoc_code_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = open_file_element(self, count, items, true);
  Bullets b;
  FolderImages images;
  if (failed(s) || failed(s = read_bullets(self, &b)) || failed(s = folder_images(self, &images))) return s;
  HtmlWriter w(self);
  // The final write sends the lines that never reached the check point's limit; it has to come
  // before the element is closed.
  if (failed(s = outline_script(w, b, images, html_doc(self)->script_in_page != 0)) || failed(s = w.write())) return s;
  s = send(self, sel::env_end, item_i32(attr::element_kind, sel::doc_start));
  if (!failed(s)) html_doc(self)->non_page = 1;
  return s;
}

// Only the first letter is looked at, in either case: "none" and "None" don't count, "disc" does,
// and an empty bullet doesn't.
bool html_bullet_counts(std::string_view bullet) {
  return !bullet.empty() && lower_char(bullet[0]) != 'n';
}

// A null bullet means the caller wants only the opening and closing. If the environment can't be
// opened, the string keeps its old value.
Status html_element_bullet(Object* self, std::string_view element, std::string* bullet) {
  Status s = send(self, sel::env_start, item_text(attr::style, element));
  if (failed(s)) return s;
  if (bullet) *bullet = html_style_value(self, attr::list_style_type);
  return send(self, sel::env_end);
}

// Null stands for no environment manager or no style as well as for a failed lookup, and callers
// treat them alike, as an element that isn't there. The name is passed with its length, so it
// needs no closing NUL.
Object* html_style_element(Object* self, std::string_view element) {
  Object* manager = genio_doc(self)->env_mgr;
  if (!manager) return nullptr;
  const EnvMgrData* m = envmgr_data(manager);
  if (!m->style) return nullptr;
  return yolv::yolgstl(m->style, m->string_manager, nullptr, element.data(), size32(element.size()));
}
