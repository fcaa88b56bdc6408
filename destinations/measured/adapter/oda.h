// MEASURED.ODA: the markup adapter of a measured destination. It turns the
// output manager's page, title, by-line and directory requests into measured
// tagset events on its document (a MEASURED.DOC), and keeps the page and
// title state those need after the markup adapter's data.
//
// Files: oda.cpp (the class, presentation, get_local), oda_pages.cpp
// (new_page, vspace), oda_titles.cpp (new_title, title), oda_byline.cpp
// (byline, make_dir, format_cell, put_style_item).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/text/visited_levels.h"
#include "host/classes/methods.h"

constexpr int32_t kBylineRoom = 1024;

struct MeasuredOdaData {
  int32_t leading_paragraphs;   // leading paragraphs already written: no "paragraph" opens a page
  int32_t page_events_off;      // no "page" event
  int32_t second_title_count;   // above 1: a page always gets its system titles
  int32_t page_started;
  int32_t byline_count;
  int32_t title_state;          // 0, 1 or 2, set by new_page
  int32_t title_continuation;
  int32_t title_suppression;    // bit 0: no titles block; bit 1: no footnote system titles
  int32_t titles_changed;
  int32_t title_status;
  int32_t note_blank_lines;     // blank lines before a note written before its output
  int32_t presentation;         // item 3737 of presentation
  int32_t byline_length;
  char byline[kBylineRoom];
  textout::VisitedLevels visited;  // the directory levels reported to the server
};

// The adapter's own data, after the markup adapter's.
MeasuredOdaData* meas_oda(Object* adapter);
int32_t& meas_oda_offset();
// The adapter's document (null before presentation made one).
inline Object* meas_oda_document(Object* adapter) { return genoda_data(adapter)->document; }

YOL_METHOD(measoda_new_page);
YOL_METHOD(measoda_vspace);
YOL_METHOD(measoda_new_title);
YOL_METHOD(measoda_title);
YOL_METHOD(measoda_byline);
YOL_METHOD(measoda_make_dir);
YOL_METHOD(measoda_format_cell);
YOL_METHOD(measoda_put_style_item);

// A note's banner: its banner and content styles and how much of the text
// goes with its marker ("%1z" ... "%4z", "%z"); no banner for a plain note
// (no marker, or one written after a "%").
struct MeasBanner {
  std::string_view banner;
  std::string_view content;
  size_t drop = 0;
};
MeasBanner meas_note_banner(std::string_view text);

// The header offset of a page: the space above its titles (360 twips unless
// both header options are read as 0).
int32_t meas_header_offset();
// Item 690 of a page: the top margin and the offset when they make an inch
// or more, else what the offset leaves of an inch.
inline int32_t meas_header_position(int32_t top_margin, int32_t offset) {
  return top_margin + offset >= 720 ? top_margin + offset : 720 - offset;
}
