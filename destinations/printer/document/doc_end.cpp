// PRINTER.DOCUMENT's doc_end (806): what is pending drawn, then, in pdfmark
// output, how a viewer opens the document and its information (title,
// subject, keywords, author), before the generic document closes its
// layouts, regions and environment.
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/opening.h"
#include "destinations/printer/document/page_of.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/outline.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/pdf_marks.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/pages/region_layout.h"
#include "host/core/narrowing.h"
#include "host/graphics/pdfmark.h"

namespace {
constexpr int32_t kMarksAsRecords = 0x4;
constexpr int32_t kOutlineNotShown = 2;  // bookmark mode: an outline the viewer does not open with
constexpr size_t kMarkText = 256;

PdfmarkItem named(const char* key, int32_t kind) {
  PdfmarkItem it;
  it.key = key;
  it.key_length = static_cast<int32_t>(std::char_traits<char>::length(key));
  it.value_kind = kind;
  return it;
}

// How the viewer opens the document: its outline shown (unless the mode
// says not), at page 1 (unless the device writes PDF itself).
Status docview(PageGlobals* g) {
  static const std::string kUseOutlines = "UseOutlines";
  PdfmarkItem items[2];
  int32_t n = 0;
  if (g->bookmark_list != kOutlineNotShown) {
    items[n] = named("PageMode", markvalue::name);
    items[n].value.text = kUseOutlines.data();
    items[n++].extra.length = size32(kUseOutlines.size());
  }
  if (!(g->flags & kMarksAsRecords)) {
    items[n] = named("Page", markvalue::integer);
    items[n++].value.integer = 1;
  }
  PdfmarkSpec spec;
  spec.kind = markkind::docview;
  spec.items = items;
  spec.item_count = n;
  return pdf_spcl(g, spec);
}

// The document information, each text cut to 256 bytes; empty ones left out.
Status docinfo(PageGlobals* g) {
  const std::pair<const char*, const GenString*> fields[] = {
      {"Title", &g->title}, {"Subject", &g->subject}, {"Keywords", &g->keywords}, {"Author", &g->author}};
  std::vector<PdfmarkItem> items;
  for (const auto& [key, text] : fields) {
    if (text->length <= 0) continue;
    PdfmarkItem it = named(key, markvalue::string);
    it.value.text = text->text;
    it.extra.length = std::min(text->length, static_cast<int32_t>(kMarkText));
    items.push_back(it);
  }
  PdfmarkSpec spec;
  spec.kind = markkind::docinfo;
  spec.items = items.data();
  spec.item_count = size32(items.size());
  return pdf_spcl(g, spec);
}
}  // namespace

Status pso_end_marks(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!g || !(g->flags & psoopt::pdf_marks)) return 0;
  Status s = 0;
  if (g->bookmark_list != 0 && d->contents_root && d->contents_root->child_count > 0) {
    s = pso_put_toc_pdfmark(doc, d->contents_root);
    if (!failed(s)) s = docview(g);
  }
  return failed(s) ? s : docinfo(g);
}

Status psodoc_doc_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // Only a started document ends, once.
  if (!d->environment) return wobmth(self, context->parent, selector, count, items);
  // A region layout left open ends first: its regions are drawn on this page.
  Status s = 0;
  while (pso_in_region_layout(self) && !failed(s)) s = send(self, sel::layout_end);
  if (!failed(s)) s = send(self, sel::flush);
  if (!failed(s)) s = pso_close_columns(self);
  if (!failed(s)) s = pso_closing(self);
  if (!failed(s)) s = pso_place(self, nullptr, placeflag::final_flush);
  // The last page has its footnote as every page before it.
  if (!failed(s) && d->globals) s = pso_page_footnote(self);
  if (!failed(s)) s = send(self, sel::flush);
  // The last page ends on the device once it was begun.
  if (!failed(s) && d->globals && d->levels[0].begun) s = pso_next_physical_page(self);
  if (!failed(s)) s = pso_page_of_end(self);
  if (!failed(s)) s = pso_end_marks(self);
  if (failed(s)) return gen_frame(&d->failed, s);
  return wobmth(self, context->parent, selector, count, items);
}
