// The rows of an RTF table on their way to its end. An RTF row states its
// cells' right edges before their contents, and those edges are known only
// once the table has all its rows (the column widths, the panels), so each
// ended row goes, as the RTF of its cells and what the edges need, into a
// host work file (RtfRowSpool; the work store's members are kept in memory
// until they close, a work file is not); the table's end reads the file once
// per panel and writes the rows. One row is in memory at a time, never
// the table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "destinations/rtf/document/rtf_text.h"
#include "destinations/rtf/tables/cell_words.h"
#include "host/classes/classes.h"
#include "host/graphics/work_file.h"

// A cell text too long to keep in its row's record: where it lies in the
// spool's text file.
struct RtfLongText {
  int64_t at = -1;  // -1: the text is the cell's own
  int64_t length = 0;
};

// One cell as its row keeps it.
struct RtfSpoolCell {
  int32_t first_column = 0;  // 1-based
  int32_t span = 1;          // columns
  int32_t row_span = 1;      // rows
  int32_t background = 0;    // colour-table index, 0 none
  int32_t decimal = 0;       // a body cell aligned on its decimal point
  char valign = 'c';         // t, c or b
  RtfCellWords words;        // the paragraph's format words
  std::string text;          // the cell's text as RTF
  RtfLongText long_text;     // or, when it is long, where it went
};

// The values a cell's paragraph words are made from (tables/cell.cpp).
struct CellWordsKey {
  int32_t style, letter, weight, slant, head, cell, underline, gap, padding[4], font_index, half_points, colour,
      indent;
  bool operator==(const CellWordsKey&) const = default;
};

// The cells of the row being written, until it ends; and the paragraph words
// of the last few kinds of cell, which the rows below mostly repeat.
struct RtfRowCells {
  static constexpr size_t kWordsKept = 16;
  std::vector<RtfSpoolCell> cells;
  int32_t height = 0;  // the first cell height a cell's style gives, twips; 0 none
  std::vector<std::pair<CellWordsKey, RtfCellWords>> words;
  size_t next_word = 0;  // the remembered words replaced next
};

struct RtfSpoolRow {
  int32_t section = 1;  // head 0, body 1, foot 2
  int32_t keep = 0;     // kept with the next row
  char control = 0;     // the row's control character (blank rows before it)
  int32_t page_break = 0;   // a page break before the row
  int32_t panel_flags = 0;  // 1 only in the first panel, 2 only in the last
  int32_t height = 0;       // exact height in twips; 0 as the text needs
  std::vector<RtfSpoolCell> cells;
};

// The paragraph words of a table's cells, which repeat from row to row: a
// spool keeps the first few kinds once and its records name them by number.
class RtfSpoolWords {
 public:
  static constexpr size_t kKept = 64;
  // The number of `words`, kept from now on when there is room; -1 when not kept.
  int32_t number(const RtfCellWords& words);
  // The words of a number, or null.
  const RtfCellWords* words(int32_t number) const;

 private:
  std::vector<RtfCellWords> kept_;
  int32_t last_ = -1;  // the number found last: the next cell's words are often the same
};

// A row as one record and back; with `words`, the kept words by their numbers.
std::string rtf_row_record(const RtfSpoolRow& row);
void rtf_row_record(const RtfSpoolRow& row, std::string* record, RtfSpoolWords* words = nullptr);
// The same record appended to what `record` holds.
void rtf_append_row_record(const RtfSpoolRow& row, std::string* record, RtfSpoolWords* words = nullptr);
bool rtf_read_row_record(std::string_view record, RtfSpoolRow* row, const RtfSpoolWords* words = nullptr);

// The file a table's rows wait in. Write the rows, then read them (as often
// as the panels ask) from rewind(). A cell text longer than the piece size
// goes, as it is written, to a second file and is copied out of it in pieces
// of that size: no buffer holds a long text whole. The records go to the file
// and come back in chunks (a few rows' worth at a time), not one by one.
class RtfRowSpool {
 public:
  static constexpr size_t kPiece = 64 * 1024;
  explicit RtfRowSpool(size_t piece = kPiece) : piece_(piece) {}

  size_t piece() const { return piece_; }
  // Appends bytes to a long text (`text->at` -1: a new one begins).
  Status add_text(std::string_view bytes, RtfLongText* text);
  // Writes a long text to `out` in pieces, raw.
  Status put_text(const RtfLongText& text, RtfSink& out);

  Status add(const RtfSpoolRow& row);
  // Reads the rows from the first, one call of next per row.
  Status rewind();
  // False at the end (or on a failure, kept in *status).
  bool next(RtfSpoolRow* row, Status* status);
  int32_t rows() const { return rows_; }
  // The rows added to a section: 0 head, 1 body, 2 foot.
  int32_t rows_in(int32_t section) const { return section >= 0 && section < 3 ? in_section_[section] : 0; }

 private:
  WorkFile file_;
  WorkFile texts_;
  int64_t texts_end_ = 0;
  size_t piece_;
  int32_t rows_ = 0;
  int32_t in_section_[3] = {};
  RtfSpoolWords words_;
  // The chunks: records on their way to the file, and read back from it.
  static constexpr size_t kChunk = 256 * 1024;
  Status write_out();
  // At least `n` bytes in `in_` from `in_at_` on; end of file when the file has fewer.
  Status read_in(size_t n);
  std::string out_;
  std::string in_;
  size_t in_at_ = 0;
  int64_t written_ = 0;  // bytes in the file
  int64_t read_ = 0;     // bytes read back since the rewind
};

// The definition of the blank row a row's control character asks for before
// it (a digit d: 50 times d twips high; "B": 80), or "" for none.
std::string rtf_spacer_definition(char control);
// The blank row a row needs before it, or "": a page-top row (a head row one
// twip high that a word processor repeats on every page, so that the
// table's frame closes at each page's top) or the row of its control
// character. `first_without_head` is the first body row of a table without
// head rows, which takes a digit's blank lines from the vspace before the
// table instead.
std::string rtf_spacer_for(char control, bool page_top, bool first_without_head);

// The paragraph words of a cell's resolved style: its alignment ("D", a
// decimal column, right in a head cell and left in the body), bold from a
// weight above 3, italic.
std::string rtf_cell_words(const AttributeItem* style, bool head);

// A link given inside a cell: the cell's text is written as the link's
// display text when the cell ends.
struct RtfCellLink {
  Object* cell = nullptr;
  std::string target;
  bool no_base = false;
};

// Text columns for a table: of the c asked for, as many tables w wide as fit
// in the available width a with 720 twips between them; one when the table
// has no width.
int32_t rtf_text_columns(int32_t asked, int32_t width, int32_t available);
