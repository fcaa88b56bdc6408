// GENDOC.REPORT_VIEW's block and the routines its method files share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/report/report_view_data.h"
#include "destinations/generic/report/heading_record.h"
#include "destinations/generic/report/heading_view.h"
#include "host/core/attribute.h"

constexpr int32_t kCharacterType = 20;  // value type of a text cell

// A page's per-row or per-column array could not be had (after make_room).
constexpr Status kPageArrayMemory = st::make(0x8000801Eu);

ReportViewData* report_view_data(Object* view);

// A label's text (trailing blanks kept), a level's text.
std::string_view report_label_text(const ReportViewData& d, int64_t handle);
std::string_view report_level_text(const ReportViewData& d, const HeadingRecord& level);
// What the tabulation knows of a level's variable (false: nothing).
bool report_level_info(const ReportViewData& d, const HeadingRecord& level, ReportLevelInfo* out);

// The view's own format_cell with node, text and style record: the cell
// attributes follow, the spare item is added here.
Status report_cell(Object* view, Object* node, std::string_view text, const StyleRecord* style,
                   std::vector<AttributeItem> attributes);

// Keeps a style duplicated for the page, so that it is deleted when the
// page ends (heading_view_drop_duplicates).
Status report_keep_duplicate(Object* view, Object* style);

// Runs the value formatting of the style element the record names (looked up
// in the destination's style) and, when the record asks for it, of the
// record's own style object.
Status report_format_val(const ReportViewData& d, const StyleRecord* style, const AttributeItem& value);

// Tells the headings registered on `node` that its cell was written with
// `style` (selector 130 with the view, the string manager and the style).
Status report_notify_registered(Object* view, Object* node, const StyleRecord* style);

// Writes a page (out_page); the row body and data rows.
Status report_out_page(Object* view, ReportViewData* d);
Status report_data_row(Object* view, ReportViewData* d, int32_t row_span);
Status report_row_dim(Object* view, ReportViewData* d);
// One row heading cell of a heading node; `wrote` says whether one was written.
Status report_row_header(Object* view, ReportViewData* d, Object* node, bool* wrote);
// The page heading of the current page crossing, the style of its first term
// that has one, and its statistic term.
Status report_page_heading_of(ReportViewData* d, std::string* heading, const StyleRecord** style,
                              const CrossingTerm** statistic);
// A copy of a text in the page pool, answered into a text item.
Status report_answer_text(ReportViewData* d, AttributeItem& item, std::string_view text);
