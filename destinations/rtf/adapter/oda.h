// RTF.ODA: the adapter of the RTF destination. It derives from GENDOC.ODA,
// which chooses the style, creates the RTF document and pages its outputs;
// this level keeps the RTF file options, decides where a new output file
// begins (the new-file mode, through RtfFileSwitch) and names the bookmarks.
//
// Files: oda.cpp (the class, new, delete, attributes, the device accessor),
// oda_presentation.cpp (the open request), oda_files.cpp (init and term,
// renew, new_body, the directory start, setup), oda_pages.cpp (page starts,
// blank lines, the pre-page text), oda_contents.cpp (bookmarks and contents
// entries), oda_titles.cpp (procedure titles and note lines), oda_writer.cpp
// (the adapter's own RTF).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/text/document.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/rtf/adapter/file_switch.h"
#include "destinations/rtf/call_items.h"
#include "host/classes/methods.h"

constexpr int32_t kRtfBookmarkMax = 40;
constexpr int32_t kRtfDeviceMax = 30;

// The owned texts of the adapter, by attribute.
enum class RtfOdaText : int32_t { path, stem, extension, prepage, table_a, table_b, section, second, count };

struct RtfOdaData : GenOdaData {
  Object* associated;        // 295
  WriteInterface* buffer;    // 1777: the document's output buffer
  int32_t setting_a;         // 2505 of the open request
  int32_t setting_c;         // 2507 (836 reads it)
  int32_t setting_b;         // 2506
  int32_t data_panel;        // 799; -3 after a refused value
  int32_t setting_d;         // 1756
  int32_t file_option;       // the option that named the file: 527, 526 or 1866; 0 none yet
  int32_t previous_mode;     // the new-file mode of the previous open request
  int32_t bookmark_length;   // the bookmark name, its prefix and counter
  int32_t bookmark_prefix;
  int32_t bookmark_counter;
  int32_t byline;            // the fifth item of init
  int32_t bylines_on_page;
  int32_t path_kind;         // 1880
  int32_t header_distance;   // 3653, twips; 0 computed
  int32_t footer_distance;   // 3654
  textout::OwnedText texts[static_cast<int32_t>(RtfOdaText::count)];
  char bookmark[kRtfBookmarkMax];
  int32_t device_length;     // 771
  char device[kRtfDeviceMax];
  RtfFileSwitch files;       // the at-file-start switch and the new-file mode
  // The page flow between page starts.
  int32_t keep_paragraph;    // a keep-with-next title: the next blank lines keep its paragraph
  int32_t blank_lines_mode;  // -1 none after a page start, 0, or positive
  int32_t page_break_state;  // 0 none pending, 1 a start-page start, 2 "{\page}" written
  int32_t objects_on_page;
  int32_t title_suppression;  // bit 0 no system titles in the header, bit 1 no footnotes
  int32_t previous_columns;   // the text columns of the last section
  int32_t bookmark_written;   // setup wrote the output's bookmark
  int32_t in_page_start;      // the header and footer are being written: no contents entries there
  int32_t contents_page_written;  // once per adapter, at the start of its first file
  int64_t page_number_seen;   // the first-page-number option at the last section; 0 none yet
  struct RtfContents* contents;  // the levels entered and the contents entries waiting
};

// The directory levels that have their contents entry, and the entries not
// yet written (the next table writes them).
struct RtfContents {
  std::set<int32_t> visited;
  std::vector<std::string> entries;
};

// The contents page, when the document's globals ask for contents and it is
// not written yet: its own section with the "ContentTitle" cell and a TOC
// field that a word processor fills from the hidden entries. *written says
// whether it was written now.
Status rtfoda_contents_page(RtfOdaData* d, bool* written);

// A hidden contents entry: "{\tc\v text \tcf67 \tcl<level> }", the text
// escaped and cut to 256 characters, the level 1 to 9.
std::string rtf_contents_entry(std::string_view text, int32_t level);
// The bookmark's name after one more: the counter up by one after the
// prefix, the prefix shortened when the name would pass 40 characters.
void rtf_bookmark_advance(RtfOdaData* d);
// Writes the output's bookmark and names the next one.
Status rtfoda_bookmark(RtfOdaData* d);

inline RtfOdaData* rtf_oda(Object* self) {
  return reinterpret_cast<RtfOdaData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

// The header's distance from the page's top when the open request gave
// none: the top margin, and the date and page-number line when it is shown,
// at least 720 twips less that line.
int32_t rtf_header_distance(int32_t top_margin, bool date_or_number);

// The document begins its next file (attribute 133 to its renew).
Status rtfoda_next_file(RtfOdaData* d);
// The current file is completed: doc_end and close to the document.
Status rtfoda_end_file(RtfOdaData* d);

Status rtfoda_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*);
Status rtfoda_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*);
Status rtfoda_renew(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfoda_new_body(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status rtfoda_directory_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*);
Status rtfoda_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfoda_new_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status rtfoda_body_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
Status rtfoda_byline(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
Status rtfoda_vspace(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*);
// new_title: kind 0 procedure titles, 1 note lines, 2 the procedure titles
// of a page start (oda_titles.cpp).
Status rtfoda_new_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
// new_title's kinds: procedure titles, note lines, the procedure titles of a
// page start.
constexpr int32_t kRtfProcedureTitles = 0;
constexpr int32_t kRtfNoteLines = 1;
constexpr int32_t kRtfPageTitles = 2;
// put_style_item: a style's text before or after what it styles, as a
// paragraph (oda_titles.cpp). Items: the style attribute id, the resolved
// style record (a pointer).
Status rtfoda_put_style_item(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*);
// The parent keeps procedure titles for the page starts.
bool rtfoda_has_procedure_titles(const RtfOdaData* d);
Status rtfoda_make_prepage(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                           AttributeItem* items, Callable*);
Status rtfoda_make_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status rtfoda_make_tocentry(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*);
Status rtfoda_add_object(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
Status rtfoda_end_object(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
Status rtfoda_get_anchor(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
