// PRINTER.DOCUMENT's text events: a paragraph is a printer cell that gathers
// the text put into it and is placed on the page when it ends; space between
// paragraphs is carried in lines to the next placed object; a line break is
// the engine's escape in the paragraph's text.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

// A printer cell of the document, started in the current environment with
// the given items; its lines take the current region's width.
Status pso_new_cell(Object* doc, Object** cell, int32_t count, AttributeItem* items);
// The first page is begun before anything is put on it.
Status pso_ensure_page(Object* doc);

// A cell of the document in the style element `element` holding `text`,
// measured into *box; the caller places or releases it. `defaults` are the
// element's environment items where its style sets nothing.
Status pso_styled_cell(Object* doc, std::string_view element, std::string_view text, Object** cell, LineBox* box,
                       std::span<AttributeItem> defaults = {});

YOL_METHOD(psodoc_paragraph_start);
YOL_METHOD(psodoc_paragraph_end);
YOL_METHOD(psodoc_put_string);
YOL_METHOD(psodoc_format_text);
YOL_METHOD(psodoc_break_line);
YOL_METHOD(psodoc_document_ref);
YOL_METHOD(psodoc_get_mark);
YOL_METHOD(psodoc_href);
YOL_METHOD(psodoc_vspace);
YOL_METHOD(psodoc_start_page);
YOL_METHOD(psodoc_page_started);
// A horizontal rule across the current region (rule_line.cpp).
YOL_METHOD(psodoc_line);
