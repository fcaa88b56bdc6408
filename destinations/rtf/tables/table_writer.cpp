// RtfTableWriter (table_writer.h).
#include "destinations/rtf/tables/table_writer.h"

#include <algorithm>

#include "destinations/rtf/document/rtf_head.h"
#include "destinations/generic/include/text/document.h"

#include "host/core/narrowing.h"

namespace {
// Indexed by side, in the same order as kFrameBit, the outer flags and the record's side arrays;
// one loop index serves them all, so they can only be reordered together.
constexpr std::string_view kSideWords[] = {"\\clbrdrt", "\\clbrdrb", "\\clbrdrl", "\\clbrdrr"};
// Frame bits of the frame-and-rules word, by side (top, bottom, left, right).
constexpr int32_t kFrameBit[] = {4, 8, 1, 2};
constexpr int32_t kColumnRules = 0x2000;  // rules between columns
constexpr int32_t kRowRules = 0x4000;     // rules between rows

// Falls back in two steps, from the side's own style to the general one and then to solid. A side
// set to solid under a dashed general style therefore comes out dashed, while a hidden side stays
// hidden.
int32_t style_of(const RtfEnvRecord& t, int32_t side) {
  int32_t s = t.side_style[side];
  // A side given as solid (or not given) takes the general style.
  if (s == rtfborder::unset || s == rtfborder::solid) s = t.general_style;
  return s == rtfborder::unset ? rtfborder::solid : s;
}

std::string border(int32_t side, int32_t style, int32_t width, int32_t colour) {
  std::string b(kSideWords[side]);
  b += rtf_border_word(style);
  rtf_word(b, "\\brdrw", width);
  rtf_word(b, "\\brdrcf", colour);
  return b;
}
}  // namespace

// An outer side needs its frame bit and takes the side's width; an inner side needs the row or
// column rule bit and takes the rule width. With rules 0x4004, a cell of the top row that touches
// no other edge gets a top border from bit 4 and a bottom one from 0x4000, but nothing left or
// right.
std::string rtf_cell_borders(const RtfEnvRecord* table, int32_t rules, const bool outer[4], bool spacer) {
  if (!table) return {};
  const RtfEnvRecord& t = *table;
  std::string out;
  for (int32_t side = 0; side < 4; ++side) {
    // A spacer row has only top and bottom borders; the break relies on left and right coming
    // after bottom.
    if (spacer && side > rtfside::bottom) break;
    const int32_t style = style_of(t, side);
    if (style == rtfborder::hidden) continue;
    // Zero means not given, for colours as for the widths below, and falls back to the table's
    // general value.
    const int32_t colour = t.side_colour[side] ? t.side_colour[side] : t.border_colour;
    if (outer[side]) {
      if (!(rules & kFrameBit[side])) continue;
      const int32_t w = t.side_width[side] ? t.side_width[side] : t.border_width;
      if (w > 0) out += border(side, style, w, colour);
      continue;
    }
    const int32_t between = side <= rtfside::bottom ? kRowRules : kColumnRules;
    const int32_t r = t.rule_width ? t.rule_width : t.border_width;
    if ((rules & between) && r > 0) out += border(side, style, r, colour);
  }
  return out;
}

// Bit 1 keeps a row to the first panel and bit 2 to the last. A row with both bits appears in no
// panel once there are several, yet is still written when there is only one.
bool rtf_row_in_panel(int32_t flags, int32_t panel, int32_t panels) {
  if (panels <= 1) return true;
  if ((flags & 1) && panel > 0) return false;
  return !((flags & 2) && panel + 1 != panels);
}

RtfTableWriter::RtfTableWriter(RtfSink& out, const RtfTableLayout& layout) : out_(out), layout_(layout) {
  joins_ = out_.joins_lines(&line_end_);
  // A column's decimal tab stands for the whole table: made once, not per cell.
  decimal_tabs_.reserve(layout_.columns.size());
  // Columns without a decimal position get an empty string, so that the list keeps the same index
  // as the columns.
  for (const RtfColumn& c : layout_.columns)
    decimal_tabs_.push_back(c.decimal > 0 ? rtf_word("\\ql\\tqdec\\tx", c.decimal) : std::string());
}

// A computed x position replaces the alignment words; the two are not written together.
std::string RtfTableWriter::placement() const {
  return layout_.x != 0 ? rtf_word("\\trleft", layout_.x) : layout_.align;
}

// Rebuilt only when head state or height differs from the row before, since the other words depend
// on the layout alone. Anything new that varies by row must join this test. The reference holds
// until the next call.
const std::string& RtfTableWriter::row_words(const RtfSpoolRow& r) {
  const int32_t head = r.section == 0 ? 1 : 0;
  if (head == words_head_ && r.height == words_height_) return words_;
  words_head_ = head;
  words_height_ = r.height;
  words_ = head ? "\\trowd\\trkeep\\trhdr" : "\\trowd\\trkeep";
  words_ += placement();
  if (layout_.table && layout_.table->cell_gap > 0) rtf_word(words_, "\\trgaph", layout_.table->cell_gap);
  // The minus sign belongs to the word: a height of 400 gives \trrh-400, which RTF reads as an
  // exact height rather than a minimum.
  if (r.height > 0) rtf_word(words_, "\\trrh-", r.height);
  return words_;
}

// In interleaved output an identifier column (panel below 0) is merged down the panels of one row:
// panel 0 opens the merge and later panels continue it.
std::string RtfTableWriter::merge_words(const Placed& p) const {
  if (!across_panels_ || layout_.columns[static_cast<size_t>(p.column)].panel >= 0) return {};
  return panel_ == 0 ? "\\clvmgf" : "\\clvmrg";
}

bool RtfTableWriter::continues_merge(const Placed& p) const {
  return across_panels_ && panel_ != 0 && layout_.columns[static_cast<size_t>(p.column)].panel < 0;
}

// The cells of the row in this panel, in column order: its own and the
// continuations of cells merged from rows above.
void RtfTableWriter::place(const RtfSpoolRow& row, bool first, bool last) {
  std::vector<Placed>& placed = placed_;
  placed.clear();
  const auto& cols = layout_.columns;
  const int32_t n = size32(cols.size());
  // Left and right outer edges are judged by the columns this panel shows, so each panel gets its
  // own side frame.
  int32_t first_visible = -1, last_visible = -1;
  for (int32_t k = 0; k < n; ++k)
    if (right_[k] >= 0) {
      if (first_visible < 0) first_visible = k;
      last_visible = k;
    }
  // The first of the row's cells that covers each column, found in one pass.
  owner_.assign(cols.size(), -1);
  for (size_t i = 0; i < row.cells.size(); ++i) {
    const RtfSpoolCell& c = row.cells[i];
    // Rows count columns from 1, right_ and owner_ from 0: first_column 2 with span 3 covers
    // indexes 1 to 3. Both ends are clipped to the table.
    const int64_t from = std::max<int64_t>(c.first_column - 1, 0);
    const int64_t to = std::min<int64_t>(int64_t{c.first_column} - 1 + std::max(1, c.span), n);
    for (int64_t k = from; k < to; ++k)
      if (owner_[static_cast<size_t>(k)] < 0) owner_[static_cast<size_t>(k)] = static_cast<int32_t>(i);
  }
  auto cell_at = [&](int32_t k) -> const RtfSpoolCell* {
    const int32_t i = owner_[static_cast<size_t>(k)];
    return i < 0 ? nullptr : &row.cells[static_cast<size_t>(i)];
  };
  for (int32_t k = 0; k < n;) {
    if (right_[k] < 0) {
      ++k;
      continue;
    }
    // A merge still running from above takes the column before the row's own cell does. The null
    // cell marks it, and its right edge can stay 0 because row_pieces writes the definition stored
    // with the merge.
    if (auto m = merges_.find(k); m != merges_.end() && m->second.rows_left > 0) {
      placed.push_back({nullptr, k, 0, {}});
      k += std::max(1, m->second.span);
      continue;
    }
    const RtfSpoolCell* c = cell_at(k);
    // No placeholder is made for an uncovered column. RTF starts a cell where the previous one
    // ended, so the next cell also takes up this space.
    if (!c) {
      ++k;
      continue;
    }
    // The cell's visible columns run from here to its last column or the
    // panel's next hidden one.
    int32_t end = std::min(n, c->first_column - 1 + std::max(1, c->span));
    int32_t last_k = k;
    // Hidden columns inside the span are passed over: a cell over columns 1 to 3 with only column
    // 2 hidden ends at the edge of column 3.
    for (int32_t j = k; j < end; ++j)
      if (right_[j] >= 0) last_k = j;
    placed.push_back({c, k, right_[last_k], {first, last, k == first_visible, last_k == last_visible}});
    k = end;
  }
}

// Keeps the last definition made for each column and reuses it while the key matches. Whatever
// make_definition reads that can change between cells must be in the key, or stale text is
// written. Use or copy the returned reference before the next call.
const std::string& RtfTableWriter::definition(const Placed& p, bool spacer, bool merged_first) {
  const RtfSpoolCell& c = *p.cell;
  int32_t outer = 0;
  for (int32_t side = 0; side < 4; ++side) outer |= p.outer[side] ? 1 << side : 0;
  const DefinitionKey key{outer,          c.valign,     c.background,   p.right,
                          spacer ? 1 : 0, merged_first, across_panels_, panel_};
  const auto column = static_cast<size_t>(p.column);
  // The outer mask runs from 0 to 15, so a key starting with -1 matches no cell and forces the
  // first build.
  if (definitions_.size() <= column) definitions_.resize(column + 1, {DefinitionKey{-1}, std::string()});
  auto& [kept, text] = definitions_[column];
  if (!(kept == key)) {
    kept = key;
    text = make_definition(p, spacer, merged_first);
  }
  return text;
}

std::string RtfTableWriter::make_definition(const Placed& p, bool spacer, bool merged_first) const {
  const RtfSpoolCell& c = *p.cell;
  std::string d = rtf_cell_borders(layout_.table, layout_.rules, p.outer, spacer);
  d += "\\cltxlrtb";
  // A cell that starts its own row span takes this word in place of the panel merge's, so that
  // \clvmgf is not written twice.
  if (merged_first) d += "\\clvmgf";
  else d += merge_words(p);
  d += "\\clvertal";
  d += c.valign;
  if (c.background) rtf_word(d, "\\clcbpat", c.background);
  // \cellx closes a cell's definition in RTF, so every other word must come before it.
  rtf_word(d, "\\cellx", p.right);
  return d;
}

// Gathers small pieces into one write when the sink allows it. A line end is held back until the
// next piece arrives: "a" with a line end, then "b", becomes a, line end, b. Pieces with any other
// flag go straight out, after the waiting text so that order is kept.
Status RtfTableWriter::put(std::string_view text, int32_t flags) {
  if (!joins_ || (flags & ~wflag::line_end)) {
    const Status s = put_joined();
    return failed(s) ? s : out_.put(text, flags);
  }
  if (joined_line_end_) joined_ += line_end_;
  joined_ += text;
  joined_line_end_ = (flags & wflag::line_end) != 0;
  return 0;
}

Status RtfTableWriter::put_joined() {
  if (joined_.empty() && !joined_line_end_) return 0;
  const Status s = out_.put(joined_, joined_line_end_ ? wflag::line_end : 0);
  // Cleared even when the write failed, so the same text is not sent twice.
  joined_.clear();
  joined_line_end_ = false;
  return s;
}

Status RtfTableWriter::content(const Placed& p, const RtfSpoolRow& row) {
  const RtfSpoolCell& c = *p.cell;
  // Rows outside section 1 stay with the next paragraph even when they do not ask for it.
  const bool keeps = row.keep || row.section != 1;
  // An identifier cell continued down the panels of its row holds no text.
  if (continues_merge(p))
    return put(keeps ? "\\pard\\plain\\intbl\\keepn{\\cell}" : "\\pard\\plain\\intbl{\\cell}", wflag::line_end);
  const bool whole = c.long_text.at < 0;
  // A paragraph with its text goes straight among the joined pieces, as put
  // would join it; one with a long text is made apart.
  const bool joined = whole && joins_;
  if (joined && joined_line_end_) joined_ += line_end_;
  std::string& t = joined ? joined_ : paragraph_;
  if (!joined) t.clear();
  t += "\\pard\\plain\\intbl";
  if (keeps) t += "\\keepn";
  t += c.words.view();
  const std::string& decimal_tab = decimal_tabs_[static_cast<size_t>(p.column)];
  // The decimal tab serves only a cell of one column whose column has a decimal position; other
  // decimal cells are set flush right.
  const bool tab = c.decimal && !decimal_tab.empty() && c.span <= 1;
  if (tab) t += decimal_tab;
  else if (c.decimal) t += "\\qr";
  t += tab ? "{\\tab " : "{";
  if (whole) {
    t += c.text;
    t += "\\cell}";
    if (!joined) return put(t, wflag::line_end);
    joined_line_end_ = true;
    return 0;
  }
  // Here t is paragraph_, not joined_, so put does not append the buffer to itself.
  Status s = put(t, 0);
  // The long text goes to the sink itself, after what waits.
  if (!failed(s)) s = put_joined();
  if (!failed(s)) s = spool_ ? spool_->put_text(c.long_text, out_) : workst::io_error;
  if (!failed(s)) s = put("\\cell}", wflag::line_end);
  return s;
}

Status RtfTableWriter::spacer(const RtfSpoolRow& row, const std::vector<Placed>& placed) {
  Status s = 0;
  const bool page_top = page_top_ || row.page_break;
  if (row.page_break) s = put("{\\pard\\page\\par}", wflag::convert | wflag::line_end);
  const std::string words = rtf_spacer_for(row.control, page_top, first_without_head_);
  // Both flags serve one row only and are reset before the early return, so they cannot reach the
  // next row.
  page_top_ = first_without_head_ = false;
  if (failed(s) || words.empty()) return s;
  s = put(words + placement(), wflag::line_end);
  // Continued merges are left out of both loops alike, because the spacer row needs as many \cell
  // marks as \cellx edges.
  for (const Placed& p : placed)
    if (!failed(s) && p.cell) s = put(definition(p, true, false), wflag::line_end);
  for (const Placed& p : placed)
    if (!failed(s) && p.cell) s = put("\\pard\\plain\\intbl\\keepn{ \\cell}", wflag::line_end);
  if (!failed(s)) s = put("{\\row}", wflag::line_end);
  return s;
}

Status RtfTableWriter::row(const RtfSpoolRow& r, bool first, bool last) {
  place(r, first, last);
  // A row with nothing in this panel writes nothing, not even its spacer.
  if (placed_.empty()) return 0;
  const Status s = row_pieces(r, placed_);
  // Sends what waits even after a failure; the first error is the one returned.
  const Status w = put_joined();
  return failed(s) ? s : w;
}

// Writes the spacer, the row's words, all definitions and then all contents. RTF pairs \cellx with
// \cell by position, so both passes must walk the same cells in the same order.
Status RtfTableWriter::row_pieces(const RtfSpoolRow& r, const std::vector<Placed>& placed) {
  Status s = spacer(r, placed);
  if (!failed(s)) s = put(row_words(r), wflag::line_end);
  // Pass 0: the definitions; a cell spanning rows starts a merge whose
  // continuations the rows below repeat.
  std::vector<std::pair<int32_t, MergeRecord>> started;
  for (const Placed& p : placed) {
    if (failed(s)) break;
    if (!p.cell) {
      s = put(merges_[p.column].definition, wflag::line_end);
      continue;
    }
    const bool merged = p.cell->row_span > 1;
    s = put(definition(p, false, merged), wflag::line_end);
    if (merged) {
      MergeRecord m;
      // Counts the rows below this one: a row span of 3 leaves 2.
      m.rows_left = p.cell->row_span - 1;
      // Counted from the first column shown, not from the cell's own first: a cell over columns 1
      // to 4 with 1 and 2 hidden covers 2. place skips that many columns in the rows below.
      int32_t covered = 0;
      for (int32_t k = p.column; k < size32(right_.size()) && k < p.cell->first_column - 1 + p.cell->span; ++k)
        ++covered;
      m.span = std::max(1, covered);
      // Copied, because definition returns its kept text. The continuation word goes in before
      // \clvertal, where \clvmgf stands in the starting cell, so make_definition must go on
      // writing that word.
      std::string d = definition(p, false, false);
      const size_t at = d.find("\\clvertal");
      d.insert(at, "\\clvmrg");
      m.definition = std::move(d);
      started.emplace_back(p.column, std::move(m));
    }
  }
  // Pass 1: the contents.
  for (const Placed& p : placed) {
    if (failed(s)) break;
    if (p.cell) {
      s = content(p, r);
      continue;
    }
    MergeRecord& m = merges_[p.column];
    s = put(r.keep || r.section != 1 ? "\\pard\\plain\\intbl\\keepn{\\cell}" : "\\pard\\plain\\intbl{\\cell}",
                 wflag::line_end);
    // Counted down only now, since the definition pass above still needs the record on the merge's
    // last row.
    if (--m.rows_left <= 0) merges_.erase(p.column);
  }
  for (auto& [column, m] : started) merges_[column] = std::move(m);
  if (!failed(s)) s = put("{\\row}", wflag::line_end);
  return s;
}

// Must run before place, which reads right_. Edges add up over the visible columns from the
// table's x, and hidden ones stay at -1. With x 100 and visible widths 1000, 0 and 500 the edges
// are 1100, 1101 and 1601: the minimum of 1 keeps them rising.
void RtfTableWriter::set_panel(int32_t p) {
  panel_ = p;
  right_.assign(layout_.columns.size(), -1);
  int32_t edge = 0;
  for (size_t k = 0; k < layout_.columns.size(); ++k) {
    if (!visible(layout_.columns[k])) continue;
    edge += std::max(1, layout_.columns[k].width);
    right_[k] = layout_.x + edge;
  }
}

namespace {
// A long table without head rows that is framed at the top gets a page-top
// row, so that the frame closes at the top of each page it runs onto.
constexpr int32_t kLongTable = 20;
constexpr int32_t kTopFrame = 4;
}  // namespace

// Reads the whole spool again for each panel, starting with no merges. First and last mean the
// table's rows, so n also counts rows this panel leaves out.
Status RtfTableWriter::panel(RtfRowSpool& spool, int32_t p) {
  spool_ = &spool;
  set_panel(p);
  merges_.clear();
  across_panels_ = false;
  const bool no_head = spool.rows_in(0) == 0;
  Status s = spool.rewind();
  RtfSpoolRow r;
  const int32_t total = spool.rows();
  for (int32_t n = 0; !failed(s) && spool.next(&r, &s); ++n) {
    // Set afresh for every row, before the panel test, so a skipped first row does not pass its
    // flags on. The page-top row needs more than 20 body rows, that is 21 or more.
    first_without_head_ = no_head && n == 0 && r.section == 1;
    page_top_ = first_without_head_ && spool.rows_in(1) > kLongTable && (layout_.rules & kTopFrame);
    if (!rtf_row_in_panel(r.panel_flags, p, layout_.panels)) continue;
    s = row(r, n == 0, n + 1 == total);
  }
  return s;
}

// Reads the spool once and writes each row for all its panels before the next. Each panel
// therefore needs its own running merges, swapped into merges_ around the call to row.
Status RtfTableWriter::interleaved(RtfRowSpool& spool) {
  spool_ = &spool;
  const int32_t panels = std::max(1, layout_.panels);
  std::vector<std::map<int32_t, MergeRecord>> merges(static_cast<size_t>(panels));
  const int32_t heads = spool.rows_in(0);
  Status s = spool.rewind();
  RtfSpoolRow r;
  const int32_t total = spool.rows();
  int32_t head = 0, body = 0;
  for (int32_t n = 0; !failed(s) && spool.next(&r, &s); ++n) {
    // Only the last head row is repeated for the later panels: of three head rows, the first two
    // appear in panel 0 alone.
    const bool last_head = r.section == 0 && ++head == heads;
    // A paragraph before each body row but the first ends the table there, so each body row with
    // its panels stands apart.
    if (r.section == 1 && body++ > 0) s = put("\\pard\\par", wflag::convert | wflag::line_end);
    for (int32_t p = 0; p < panels && !failed(s); ++p) {
      if (!rtf_row_in_panel(r.panel_flags, p, panels)) continue;
      if (r.section == 0 && !last_head && p > 0) continue;
      set_panel(p);
      // Head rows are left out, so their identifier cells are written in full in each panel.
      across_panels_ = r.section != 0 && panels > 1;
      merges_.swap(merges[static_cast<size_t>(p)]);
      s = row(r, n == 0, n + 1 == total);
      merges_.swap(merges[static_cast<size_t>(p)]);
    }
  }
  across_panels_ = false;
  return s;
}
