// HTML.DOCUMENT: one file of an HTML destination (body, style sheet, contents,
// pages, code or frame file). It derives from the text-output document and
// writes every byte through that document's write interface, so that the
// buffering, encoding and streams stay the text-output document's.
//
// The class is one data block (`HtmlDocData`, after the text-output fields)
// and several source files by concern: document.cpp (the class, creation,
// the cleaning hooks), document_body.cpp (prologue and epilogue),
// document_markup.cpp (text, fonts, links, captions), document_styles.cpp
// (style sheets and inline styles), document_markers.cpp (marker comments and
// anchors), document_contents.cpp (contents, pages and code files),
// document_lists.cpp (their lists), document_frame.cpp (the frame file).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/generic/include/text/document.h"
#include "host/classes/methods.h"

struct HtmlDocData : GenioDocData {
  textout::OwnedText base_url;  // 1023
  textout::OwnedText url;       // 551
  textout::OwnedText title;     // 292
  textout::OwnedText head_text; // style attribute 1862 of the body element, kept by doc_start
  int32_t non_page;             // the file is not a body page: doc_end writes no epilogue
  int32_t css;                  // the CSS text markup flag (the adapter's 1879)
  int32_t fixed_background;     // style attribute 1845 of the body element
  int32_t open_anchor;          // a linked text left its anchor open
  // Texts the document cleans on its own behalf (never user or data text) may
  // keep ready-made markup; everything else is escaped.
  int32_t own_markup;
  int32_t list_depth;           // lists opened by list_start and not yet ended
  // The font stack: flag bits per font_start; it grows, so closing tags always match.
  int32_t* fonts;
  int32_t font_depth;
  int32_t font_capacity;
  // The body's own font markup (its font_start at the body's start) is closed
  // before each outermost table and opened again after it: a font element
  // cannot hold a table, and readers would close it there anyway.
  textout::OwnedText body_font;
  int32_t body_font_bits;
  int32_t body_font_closed;
  int32_t table_depth;  // tables started and not yet ended
  int32_t script_in_page;  // code_start writes the outline script inside a page's SCRIPT element
  // While zero, OnLoad_Object_Start writes the page's load and unload
  // functions before an object's load code.
  int32_t onload_hold;
};

inline HtmlDocData* html_doc(Object* document) {
  return reinterpret_cast<HtmlDocData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}

// Font stack bits.
namespace fontbit {
constexpr int32_t bold = 1;
constexpr int32_t italic = 2;
constexpr int32_t font = 4;
constexpr int32_t underline = 8;
}  // namespace fontbit

// The body's font_start, keeping its markup for the tables (above).
Status html_body_font_start(Object* document);
// Before a table: the body's font is closed when the table is outermost and
// that font is the only one open. After a table: opened again.
Status html_body_font_close(Object* document);
Status html_body_font_reopen(Object* document);

// The value of a style attribute in the current environment as text (numbers
// in decimal, a byte as its letter); empty when absent.
std::string html_style_value(Object* document, int32_t id);
// Room for a style value made into text (a number or a letter).
struct StyleRoom {
  char bytes[32];
};
// The same value without a copy: a text is viewed where the style keeps it, a
// number or letter is made in `room`. Valid while the environment and the
// room are.
std::string_view html_style_view(Object* document, int32_t id, StyleRoom& room);
// Whether the current environment holds a value for the attribute.
bool html_style_present(Object* document, int32_t id);
// The adapter that made the document (443), or null.
Object* html_adapter(Object* document);
// A text attribute of an object, empty when it cannot be read.
std::string html_text_attr(Object* object, int16_t id);
// An int32 attribute of an object, 0 when it cannot be read.
int32_t html_int_attr(Object* object, int16_t id);

class HtmlWriter;
// The head pieces every HTML page shares: the meta element (from the meta
// text, or the content type and character set), a style attribute written as
// name="value" when present, and the style-sheet link or embedded style sheet.
void html_meta_element(Object* self, Object* adapter, HtmlWriter& w);
void html_quoted_attribute(Object* self, HtmlWriter& w, std::string_view name, int32_t id);
Status html_sheet_head(Object* self, Object* adapter, HtmlWriter& w);
// What a body, contents or frame file takes from the document's record
// before it writes: the default protection, the fixed background and the
// head text of the style.
Status html_file_defaults(Object* self, HtmlDocData* d);
// The content-type header of a file served through a gateway (option 596):
// the type and two empty lines; `type_line` ends the type's own line first.
Status html_content_type_header(Object* self, bool type_line);
// The end of a file's start: the document's buffer, then its stream.
Status html_flush_start(Object* self, HtmlDocData* d);
// Clears the justification of the current environment (a one-byte 0), so
// that an inline style written next carries none.
void html_clear_justify(Object* self);
// Whether a list bullet counts: present and not beginning with "n" (none).
bool html_bullet_counts(std::string_view bullet);
// Opens the named element of the style, reads its bullet when asked, closes it.
Status html_element_bullet(Object* self, std::string_view element, std::string* bullet);
// The style element of the document's style by name, or null.
Object* html_style_element(Object* self, std::string_view element);

// document_body.cpp
YOL_METHOD(htmdoc_doc_start);
YOL_METHOD(htmdoc_doc_end);
// document_markup.cpp
YOL_METHOD(htmdoc_break_line);
YOL_METHOD(htmdoc_line);
YOL_METHOD(htmdoc_fixed_tag);
YOL_METHOD(htmdoc_href);
YOL_METHOD(htmdoc_font_start);
YOL_METHOD(htmdoc_font_end);
YOL_METHOD(htmdoc_format_text);
YOL_METHOD(htmdoc_format_text_start);
YOL_METHOD(htmdoc_format_text_end);
YOL_METHOD(htmdoc_put_style_item);
YOL_METHOD(htmdoc_put_pre_post);
YOL_METHOD(htmdoc_format_cell);
YOL_METHOD(htmdoc_get_split);
YOL_METHOD(htmdoc_get_space);
YOL_METHOD(htmdoc_get_special_chars);
YOL_METHOD(htmdoc_format_function);
YOL_METHOD(htmdoc_association_start);
YOL_METHOD(htmdoc_association_end);
YOL_METHOD(htmdoc_caption_start);
YOL_METHOD(htmdoc_caption_end);
// document_styles.cpp
YOL_METHOD(htmdoc_write_styles);
YOL_METHOD(htmdoc_write_style);
// document_markers.cpp
YOL_METHOD(htmdoc_yol_tag);
YOL_METHOD(htmdoc_document_ref);
// document_contents.cpp
YOL_METHOD(htmdoc_contents_start);
YOL_METHOD(htmdoc_code_start);
// document_lists.cpp
YOL_METHOD(htmdoc_list_start);
YOL_METHOD(htmdoc_list_end);
YOL_METHOD(htmdoc_list_entry);
// document_frame.cpp
YOL_METHOD(htmdoc_top_page);
// document_images.cpp
YOL_METHOD(htmdoc_image);
YOL_METHOD(htmdoc_map_start);
YOL_METHOD(htmdoc_map_end);
YOL_METHOD(htmdoc_area);
// document_graph.cpp
YOL_METHOD(htmdoc_grseg);
// document_applet.cpp
YOL_METHOD(htmdoc_create_graph);
YOL_METHOD(htmdoc_fillin_window_onload_block);
YOL_METHOD(htmdoc_onload_object_start);
YOL_METHOD(htmdoc_onload_object_end);


