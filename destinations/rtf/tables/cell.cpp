// RTF.TCELL: when a cell ends, its text goes through the text writers (the
// engine's escape sequences become RTF) and the cell joins its row with what
// its definition needs: its columns, its row span, its shading and vertical
// alignment, and its paragraph's words (alignment, weight, spacing, font,
// size, colour, indents). The cell is measured for the column widths first:
// the table's end lays the columns out from what its cells measured.
#include <algorithm>
#include <array>
#include <cctype>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/rtf/classes.h"
#include "destinations/rtf/document/document.h"
#include "destinations/rtf/document/rtf_environment.h"
#include "destinations/rtf/tables/row_cells.h"
#include "destinations/rtf/tables/rtf_table.h"

namespace {
// Collects a cell's text as the writers write it: in a string, or, once it
// outgrows the spool's piece size, straight into the spool's text file.
class TextSink : public RtfSink {
 public:
  TextSink(std::string_view link_base, RtfRowSpool* spool) : base_(link_base), spool_(spool) {}
  Status put(std::string_view text, int32_t flags) override {
    const std::string_view end = flags & wflag::line_end ? " " : "";
    if (spool_ && (long_text.at >= 0 || bytes.size() + text.size() + end.size() > spool_->piece())) {
      Status s = spool_->add_text(bytes, &long_text);
      bytes.clear();
      if (!failed(s)) s = spool_->add_text(text, &long_text);
      if (!failed(s)) s = spool_->add_text(end, &long_text);
      return failed(s) ? st::reported : 0;
    }
    bytes.append(text);
    if (!end.empty()) bytes.append(end);
    return 0;
  }
  std::string link_base() override { return std::string(base_); }
  std::string bytes;
  RtfLongText long_text;

 private:
  std::string_view base_;  // the document's, which outlives the cell's end
  RtfRowSpool* spool_;
};

const RtfEnvRecord* table_record(Object* doc) {
  Object* table = gendoc_data(doc)->table;
  return table ? rtf_env_record(gentable_data(table)->environment) : nullptr;
}

// Spacing, font, size, colour and indents of the cell's paragraph.
std::string format_words(const RtfEnvRecord* cell, const RtfEnvRecord* table, bool link) {
  if (!cell) return {};
  const int32_t gap = table ? table->cell_gap : 0;
  std::string w;
  if (cell->underline) w += "\\ul";
  rtf_word(w, "\\sb", gap + cell->padding[rtfside::top]);
  rtf_word(w, "\\sa", gap + cell->padding[rtfside::bottom]);
  if (cell->font_index > 0) rtf_word(w, "\\f", cell->font_index);
  if (cell->font_half_points > 0) rtf_word(w, "\\fs", cell->font_half_points);
  const int32_t colour = link && cell->link_colour ? cell->link_colour : cell->foreground;
  if (colour > 0) rtf_word(w, "\\cf", colour);
  if (cell->padding[rtfside::left] > 0) rtf_word(w, "\\li", cell->padding[rtfside::left]);
  if (cell->padding[rtfside::right] > 0) rtf_word(w, "\\ri", cell->padding[rtfside::right]);
  if (cell->indent != 0) rtf_word(w, "\\fi", cell->indent);
  return w;
}

// What a cell's paragraph words are made of: the style's alignment letter,
// weight and slant, the section, and the cell's and table's format values.
// Equal values make equal words, so a row's cells reuse the words of the
// cells above them instead of writing them again.
CellWordsKey words_key(const AttributeItem* style, bool head, const RtfEnvRecord* cell, const RtfEnvRecord* table,
                       bool link) {
  CellWordsKey k{};
  k.style = style != nullptr;
  if (style) {
    k.letter = gen_slot_letter(style[envslot::horizontal]);
    k.weight = gen_slot_int(style[envslot::font_weight]);
    k.slant = gen_slot_int(style[envslot::font_style]);
  }
  k.head = head;
  k.cell = cell != nullptr;
  if (!cell) return k;
  k.underline = cell->underline;
  k.gap = table ? table->cell_gap : 0;
  std::copy(std::begin(cell->padding), std::end(cell->padding), k.padding);
  k.font_index = cell->font_index;
  k.half_points = cell->font_half_points;
  k.colour = link && cell->link_colour ? cell->link_colour : cell->foreground;
  k.indent = cell->indent;
  return k;
}

// The words of a cell's paragraph, from the row's few remembered words when
// they are there.
const RtfCellWords& cell_words(RtfRowCells& row, const AttributeItem* style, bool head, const RtfEnvRecord* cell,
                               const RtfEnvRecord* table, bool link) {
  const CellWordsKey key = words_key(style, head, cell, table, link);
  for (const auto& [k, words] : row.words)
    if (k == key) return words;
  RtfCellWords words(rtf_cell_words(style, head) + format_words(cell, table, link) + " ");
  // Kinds of cell that differ only in what makes no word (a decimal column's
  // head and a right-aligned column) share one copy of their words.
  for (const auto& [k, kept] : row.words)
    if (kept == words) words = kept;
  if (row.words.size() < RtfRowCells::kWordsKept) return row.words.emplace_back(key, std::move(words)).second;
  auto& slot = row.words[row.next_word++ % RtfRowCells::kWordsKept];
  slot = {key, std::move(words)};
  return slot.second;
}

char vertical_letter(const RtfEnvRecord* cell) {
  const char v = cell && cell->valign ? static_cast<char>(std::tolower(static_cast<unsigned char>(cell->valign))) : 'c';
  return v == 't' || v == 'b' ? v : 'c';
}

Status cell_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_end, rtf_items(count, items));
  if (failed(s)) return s;
  GenCellData* c = gencell_data(self);
  Object* doc = c->document;
  if (!doc || !rtf_doc(doc)->charset) return 0;
  if (c->globals) {
    AttributeItem measure[] = {item_i32(attr::measure_kind, 0), item_i32(attr::widths_only, 1)};
    if (failed(s = send(self, sel::measure, measure))) return s;
  }
  RtfDocData* d = rtf_doc(doc);
  Object* current = gendoc_data(doc)->table;
  TextSink text(textout::owned_view(d->link_base), current ? rtf_table_spool(current) : nullptr);
  const std::string_view given(c->text.text ? c->text.text : "", static_cast<size_t>(std::max(0, c->text.length)));
  const bool link = d->link && d->link->cell == self;
  if (link) {
    // A link given inside the cell: the cell's text is its display text.
    s = url_rtf(text, *d->charset, given, d->link->target, d->link->no_base, false, rtfesc::escape);
    d->link->cell = nullptr;
  } else {
    s = fart(text, *d->charset, given, false, rtfesc::escape);
  }
  if (failed(s)) return st::reported;
  const AttributeItem* style = c->style;
  Object* env = style && style[envslot::self].type == ty::object ? style[envslot::self].v.obj : nullptr;
  const RtfEnvRecord* own = rtf_env_record(env);
  const RtfEnvRecord* table = table_record(doc);
  if (!d->row) d->row = new RtfRowCells;
  // The cell is made in its place in the row (whose list keeps its room from row to row).
  RtfSpoolCell& cell = d->row->cells.emplace_back();
  cell.first_column = c->first_column ? c->first_column->number : 1;
  cell.span = std::max(1, c->span);
  cell.row_span = std::max(1, c->row_span);
  cell.background = own && own->background ? own->background : table ? table->background : 0;
  const char h = style ? gen_slot_letter(style[envslot::horizontal]) : 0;
  cell.decimal = (h == 'D' || h == 'd') && c->section == section::body ? 1 : 0;
  cell.valign = vertical_letter(own);
  cell.words = cell_words(*d->row, style, c->section == section::head, own, table, link);
  cell.text = std::move(text.bytes);
  cell.long_text = text.long_text;
  if (current) {
    constexpr int32_t kSlack = 120;  // the word processor's own cell margins
    const int32_t sides = kSlack + 2 * (table ? table->cell_gap : 0) +
                          (own ? own->padding[rtfside::left] + own->padding[rtfside::right] : 0);
    rtf_table_note_width(current, cell.first_column, cell.span,
                         rtf_text_width(given, own && own->font_half_points ? own->font_half_points : 20) + sides);
  }
  if (d->row->height == 0 && own && own->cell_height > 0) d->row->height = own->cell_height;
  return 0;
}

constexpr Method kMethods[] = {{sel::cell_end, cell_end, Bind::instance}};
}  // namespace

namespace {
// An average character is 0.6 of the font's size, a capital 0.75 (a bold
// banner such as "ERROR" must not break inside its word); in hundredths. A
// control byte and a UTF-8 continuation byte count nothing. Every cell's
// text is reckoned, so a byte's weight is looked up, not worked out.
constexpr int32_t kAverage = 60, kCapital = 75;
constexpr std::array<uint8_t, 256> kByteWeights = [] {
  std::array<uint8_t, 256> w{};
  for (int32_t b = 0x20; b < 0x100; ++b) w[static_cast<size_t>(b)] = (b & 0xC0) == 0x80 ? 0 : kAverage;
  for (int32_t b = 'A'; b <= 'Z'; ++b) w[static_cast<size_t>(b)] = kCapital;
  return w;
}();
}  // namespace

int32_t rtf_text_width(std::string_view text, int32_t half_points) {
  int64_t longest = 0, line = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<unsigned char>(kRtfEscape) && i + 1 < n && p[i + 1] == 'n') {
      longest = std::max(longest, line);
      line = 0;
      ++i;
      continue;
    }
    line += kByteWeights[p[i]];
  }
  longest = std::max(longest, line);
  const int64_t twips = longest * half_points * 10 / 100;
  return static_cast<int32_t>(std::min<int64_t>(twips, 1 << 30));
}

std::string rtf_cell_words(const AttributeItem* style, bool head) {
  if (!style) return {};
  std::string words;
  // A decimal column aligns right in the head; its body cells keep the left.
  switch (std::toupper(static_cast<unsigned char>(gen_slot_letter(style[envslot::horizontal])))) {
    case 'L': words += "\\ql"; break;
    case 'R': words += "\\qr"; break;
    case 'C': words += "\\qc"; break;
    case 'J': words += "\\qj"; break;
    case 'D': words += head ? "\\qr" : "\\ql"; break;
    default: break;
  }
  if (gen_slot_int(style[envslot::font_weight]) > 3) words += "\\b";
  const int32_t slant = gen_slot_int(style[envslot::font_style]);
  if (slant == 1 || slant == 2) words += "\\i";
  return words;
}

Status rtftcell(ClassRequest* request) { return rtf_over_genio(request, "TCELL", kMethods); }
