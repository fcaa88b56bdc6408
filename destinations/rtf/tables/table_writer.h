// Writes an RTF table's rows at its end, panel by panel: each row's
// definition (its cells' borders, vertical alignment, shading and right edges),
// then its cells' paragraphs, with the continuation cells of vertically
// merged cells in the rows they cover. What a merged cell's continuations
// repeat is kept in a MergeRecord per column of growable texts (a cell's
// borders, shading and right edge can be long).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "destinations/rtf/document/rtf_environment.h"
#include "destinations/rtf/document/rtf_text.h"
#include "destinations/rtf/tables/row_cells.h"

// A column as the writer needs it.
struct RtfColumn {
  int32_t number = 0;    // 1-based
  int32_t panel = 0;     // negative: in every panel
  int32_t width = 0;     // twips
  int32_t decimal = 0;   // width before the decimal point of its decimal cells, 0 none
};

// A vertically merged cell's continuation, repeated in each row it covers.
struct MergeRecord {
  int32_t rows_left = 0;
  int32_t span = 1;           // visible columns it covers
  std::string definition;     // borders ... "\clvmrg" ... "\cellx"
};

// The borders of a cell, in the order top, bottom, left, right. `outer` says
// which sides lie on the table's frame; a spacer row's cells take only their
// top and bottom. `rules` is the table's frame-and-rules word.
std::string rtf_cell_borders(const RtfEnvRecord* table, int32_t rules, const bool outer[4], bool spacer);

struct RtfTableLayout {
  std::vector<RtfColumn> columns;   // in order
  int32_t panels = 1;
  const RtfEnvRecord* table = nullptr;  // the table's style, may be null
  int32_t rules = 0;                // the frame-and-rules word
  int32_t x = 0;                    // the table's left edge, 0: aligned by `align`
  std::string align;                // "\trql", "\trqr" or "\trqc"
  bool interleaved = false;         // the panels of each row follow each other
};

// A row's panel flags: 1 the row is written only in the first panel, 2 only
// in the last.
bool rtf_row_in_panel(int32_t flags, int32_t panel, int32_t panels);

class RtfTableWriter {
 public:
  RtfTableWriter(RtfSink& out, const RtfTableLayout& layout);
  // Writes every row of the spool for panel p (0 when the table has none).
  Status panel(RtfRowSpool& spool, int32_t p);
  // Writes every row once per panel, the panels of a row one after the
  // other: the head rows in the first panel only, but for the last, which
  // heads each panel; an empty paragraph between the body rows. The
  // identifier cells of a row are merged down its panels.
  Status interleaved(RtfRowSpool& spool);

 private:
  struct Placed {
    const RtfSpoolCell* cell;     // null: a merged continuation
    int32_t column;               // its first visible column (index into columns)
    int32_t right;                // its right edge
    bool outer[4];
  };
  // A row's pieces go to the sink as one piece where it joins lines: a
  // table writes many short pieces, and each put costs more than its bytes.
  Status put(std::string_view text, int32_t flags);
  Status put_joined();
  Status row(const RtfSpoolRow& row, bool first, bool last);
  Status row_pieces(const RtfSpoolRow& row, const std::vector<Placed>& placed);
  Status spacer(const RtfSpoolRow& row, const std::vector<Placed>& placed);
  void set_panel(int32_t p);
  // Identifier cells merged down the panels of an interleaved row: the first
  // panel starts the merge, the others continue it.
  std::string merge_words(const Placed& p) const;
  // Whether the cell continues such a merge (it then holds no text).
  bool continues_merge(const Placed& p) const;
  // Fills placed_ with the row's cells in this panel.
  void place(const RtfSpoolRow& row, bool first, bool last);
  // A cell's definition; the rows of a table mostly repeat the one above, so
  // each column keeps the last it made.
  const std::string& definition(const Placed& p, bool spacer, bool merged_first);
  std::string make_definition(const Placed& p, bool spacer, bool merged_first) const;
  // The cell's paragraph; a long text is copied from the spool in pieces.
  Status content(const Placed& p, const RtfSpoolRow& row);
  // The row's opening words; the rows of a table mostly repeat the last.
  const std::string& row_words(const RtfSpoolRow& r);
  // "\trleft" with the table's x position, or its alignment word.
  std::string placement() const;
  bool visible(const RtfColumn& c) const { return layout_.panels <= 1 || c.panel < 0 || c.panel == panel_; }

  RtfSink& out_;
  const RtfTableLayout& layout_;
  RtfRowSpool* spool_ = nullptr;          // of the rows being written
  int32_t panel_ = 0;
  std::vector<int32_t> right_;            // right edge of each visible column, -1 hidden
  std::map<int32_t, MergeRecord> merges_;  // by column index
  bool first_without_head_ = false;        // the next row is a table's first, and it has no head
  bool page_top_ = false;                  // that row gets the page-top row
  bool across_panels_ = false;             // interleaved: identifier cells merge down the panels
  // What a definition is made of, and the last definition made, by column.
  struct DefinitionKey {
    int32_t outer, valign, background, right, spacer, merged_first, across, panel;
    bool operator==(const DefinitionKey&) const = default;
  };
  std::vector<std::pair<DefinitionKey, std::string>> definitions_;
  std::string paragraph_;                  // a cell's paragraph, its room kept from cell to cell
  std::vector<std::string> decimal_tabs_;  // by column, the decimal tab words of its decimal cells
  std::vector<int32_t> owner_;             // by column, the row's first cell covering it (-1 none)
  std::vector<Placed> placed_;             // the row's cells in this panel, their room kept from row to row
  // The last row's opening words and what they were made of (section, height).
  int32_t words_head_ = -1, words_height_ = 0;
  std::string words_;
  bool joins_ = false;                     // the sink takes joined pieces
  std::string_view line_end_;              // what a line end is between joined pieces
  std::string joined_;                     // the pieces joined so far, their room kept from row to row
  bool joined_line_end_ = false;           // the last of them ends a line
};
