// Printed contents (printed_contents.h).
#include "destinations/printer/document/printed_contents.h"

#include <array>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/outline.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"

namespace {
constexpr std::string_view kLabelElement = "PrintedContentsLabel";
constexpr std::string_view kHeading = "Table of Contents";
// What follows an entry when its style says nothing: dot leaders to the
// right edge, then the entry's page number.
constexpr char kDefaultAfter[] = {' ', esc::introducer, '{', 'l', 'e', 'a', 'd', 'e', 'r', 's', '}',
                                  ' ', esc::introducer, '{', 't', 'o', 'c', 'e', 'n', 't', 'r', 'y',
                                  'p', 'a', 'g', 'e', '}'};

std::string_view label_of(const ContentsNode& n) {
  return {n.label.text ? n.label.text : "", static_cast<size_t>(n.label.text ? n.label.length : 0)};
}

// Twice the width of an "M" of the document's font: one step of indentation.
int32_t indent_step(const PsoDocData* d) {
  const auto* font = d->globals ? static_cast<const FontData*>(d->globals->default_font) : nullptr;
  return font && font->em_width > 0 ? 2 * font->em_width : (d->globals ? d->globals->res_x / 4 : 0);
}

// One paragraph of the contents, in the style element `style`, its text
// translated as any formatted text (inline functions run with the entry's
// page known).
Status entry_paragraph(Object* doc, std::string_view style, const std::string& text) {
  AttributeItem align = item_of(attr::text_align, ty::byte);
  align.v.b = 'L';
  Status s = send(doc, sel::paragraph_start, item_text(attr::style, style), align);
  PsoDocData* d = pso_doc(doc);
  if (!failed(s) && d->paragraph) s = send(d->paragraph, sel::put_string, item_text(0, text));
  const Status ended = send(doc, sel::paragraph_end);
  return failed(s) ? s : ended;
}

Status put_entry(Object* doc, const ContentsNode& node, int32_t level) {
  PsoDocData* d = pso_doc(doc);
  EntryTexts texts;
  // A style that cannot be opened for this entry leaves the entry out.
  if (failed(pso_entry_texts(doc, kLabelElement, &texts))) return 0;
  std::string text;
  if (level > 0) text += esc::introducer + std::to_string(level * indent_step(d)) + "x";
  text += texts.before;
  text += label_of(node);
  text += texts.have_after ? texts.after : std::string(kDefaultAfter, sizeof kDefaultAfter);
  d->contents_page = node.page_number;
  d->contents_level = level;
  const Status s = entry_paragraph(doc, pso_node_style(node), text);
  d->contents_page = d->contents_level = 0;
  return s;
}

// The entries under `node`, each followed by its own, one level deeper.
Status put_entries(Object* doc, const ContentsNode& node, int32_t level) {
  for (const ContentsNode* c = node.first_child; c; c = c->next_sibling) {
    if (Status s = put_entry(doc, *c, level); failed(s)) return s;
    if (Status s = put_entries(doc, *c, level + 1); failed(s)) return s;
  }
  return 0;
}

// The page state of the body, kept while the contents pages are drawn.
struct BodyPages {
  int32_t next_page_number, page_number_due, physical_page, completed_pages, initialised, placement_state;
  Object* adapter;
};

BodyPages set_aside(PsoDocData* d) {
  const BodyPages kept{d->next_page_number, d->page_number_due, d->physical_page, d->completed_pages,
                       d->initialised,      d->placement_state,  d->adapter};
  // The contents pages carry the titles and notes of every page: their page
  // requests go to the adapter, which ends the document before it lets go
  // of its titles.
  d->next_page_number = 1;
  d->page_number_due = 1;
  d->initialised = 0;
  d->pre_text = 2;
  return kept;
}

void restore(PsoDocData* d, const BodyPages& kept) {
  d->next_page_number = kept.next_page_number;
  d->page_number_due = kept.page_number_due;
  d->physical_page = kept.physical_page;
  d->completed_pages = kept.completed_pages;
  d->initialised = kept.initialised;
  d->placement_state = kept.placement_state;
  d->adapter = kept.adapter;
  d->pre_text = 0;
}

// What is pending placed and drawn, and the last contents page ended.
Status end_pages(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  Status s = send(doc, sel::flush);
  if (!failed(s)) s = pso_place(doc, nullptr, placeflag::final_flush);
  if (!failed(s)) s = send(doc, sel::flush);
  if (!failed(s) && d->levels[0].begun) s = pso_next_physical_page(doc);
  return s;
}
}  // namespace

std::string pso_roman(int32_t number) {
  if (number < 1 || number > 3999) return std::to_string(number);
  static constexpr std::array<std::pair<int32_t, std::string_view>, 13> kDigits{{{1000, "m"},
                                                                                 {900, "cm"},
                                                                                 {500, "d"},
                                                                                 {400, "cd"},
                                                                                 {100, "c"},
                                                                                 {90, "xc"},
                                                                                 {50, "l"},
                                                                                 {40, "xl"},
                                                                                 {10, "x"},
                                                                                 {9, "ix"},
                                                                                 {5, "v"},
                                                                                 {4, "iv"},
                                                                                 {1, "i"}}};
  std::string out;
  for (const auto& [value, text] : kDigits)
    for (; number >= value; number -= value) out += text;
  return out;
}

std::string pso_page_label(const PsoDocData* d, int32_t number) {
  return d && d->pre_text == 2 ? pso_roman(number) : std::to_string(number);
}

bool pso_printed_contents_wanted(const PsoDocData* d) {
  return d->globals && (d->options & psoopt::page_of) && (d->globals->flags & psoopt::contents_marks) &&
         d->contents_root && d->contents_root->child_count > 0;
}

Status pso_draw_printed_contents(Object* doc, int32_t* pages) {
  PsoDocData* d = pso_doc(doc);
  *pages = 0;
  if (!pso_printed_contents_wanted(d)) return 0;
  const BodyPages kept = set_aside(d);
  const int32_t first = d->physical_page;
  const ContentsNode& root = *d->contents_root;
  const std::string_view heading = label_of(root).empty() ? kHeading : label_of(root);
  Status s = entry_paragraph(doc, pso_node_style(root), std::string(heading));
  if (!failed(s)) s = put_entries(doc, root, 0);
  if (!failed(s)) s = end_pages(doc);
  *pages = d->physical_page - first;
  restore(d, kept);
  return s;
}
