// The allocation-failure loop over the printer adapter, document (with a
// table) and colour:
// each is made, used and deleted with its Nth pool allocation failing, until
// it gets through (see support/failure_loop.h).
#include "destinations/generic/include/generic_module.h"
#include "destinations/oda/quvoda.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/quvpso.h"
#include "host/graphics/printer_device.h"
#include "support/destination_loop_env.h"
#include "../rtf/rtf_fixture.h"

using namespace testing_support;

namespace {

// Registers the three modules before anything is created by class name, and describes the printer
// with default values, so no real device has to be asked.
void prepare() {
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvpso", quvpso);
  host_printer_describe(PrinterDescription{});
  rtf_test::add_style_class();
}

// The three functions at the end are only named here, not called: DestinationLoopEnv receives them
// with the family, so Env itself needs nothing but its constructor.
const LoopFamily kFamily = {"pso",
                            "TRTF",
                            {{"printer", "document"},
                             {"printer", "oda"},
                             {"printer", "env_mgr"},
                             {"printer", "environment"},
                             {"printer", "color"}},
                            prepare,
                            rtf_test::add_server_double,
                            rtf_test::remove_server_double};

struct Env : DestinationLoopEnv {
  Env() : DestinationLoopEnv(kFamily) {}
};

// Contents entries, and a cell drawn with a link, on the document's page.
Status contents_and_cell(Object* doc) {
  // These are the document's own globals, not a copy: the flags set next act on the document, and
  // the cell made below is handed the same pointer.
  PageGlobals* g = gendoc_data(doc)->globals;
  // The flags are or-ed in so that those the document already has stay set. This comes before the
  // first contents event, which is sent with both marks on.
  g->flags |= psoopt::contents_marks | psoopt::pdf_marks;
  Status r = send(doc, sel::toc, item_text(attr::name, "Folder"), item_text(attr::style, "ContentFolder"),
                  item_i32(attr::toc_folder, 1));
  if (!failed(r)) r = send(doc, sel::toc, item_text(attr::name, "Entry"), item_text(attr::style, "ContentItem"));
  if (!failed(r)) r = send(doc, sel::toc, item_i32(attr::closing_page, 1));
  // Nothing has been made yet that needs deleting, so an early return is enough here.
  if (failed(r)) return r;
  Object* cell = nullptr;
  // The cell stands in no table. It gets the page globals and the document directly as creation
  // attributes, and so must be deleted before the document that owns them goes.
  AttributeItem made[] = {item_ptr(attr::page_globals, g), item_obj(attr::document, doc)};
  r = host_new_inst("printer", "tcell", &cell, nullptr, 2, made);
  // This is the last early return. Once the cell exists, a failure must run on to host_delete.
  if (failed(r)) return r;
  r = send(cell, sel::cell_start, item_text(attr::cell_text, "Some words that wrap on the page"),
           item_i32(attr::text_flags, genflag::verbatim));
  // From here a failed status only skips the remaining steps. Returning at once would leave the
  // cell behind in every round where one of its own allocations fails.
  if (!failed(r)) r = send(cell, sel::cell_end, item_text(attr::cell_prefix_text, "("));
  // The position is set after the cell's content is complete and before render, which draws it.
  if (!failed(r)) r = send(cell, sel::set_attrs, item_i32(attr::layout_y, 40));
  if (!failed(r)) r = send(cell, sel::render);
  // Reached whether or not drawing succeeded. Its result is not taken into r, so the caller sees
  // the status of the drawing steps.
  host_delete(cell);
  return r;
}

// Paragraphs over two pages: space between them, one that keeps with the
// next, a footnote at the bottom, a kept title and footnote caption (the
// footnote removed again) and a rule.
Status paragraphs(Object* doc) {
  Status r = 0;
  // The status in the loop condition stops the run at the first failure, so a failed allocation is
  // not followed by more events that could hide it.
  for (int k = 0; k < 75 && !failed(r); ++k) {
    const std::string text = "Paragraph " + std::to_string(k);
    // Both attributes are sent with each paragraph, as 0 where they do not apply: only paragraph
    // 60 carries keep_with 3, and only paragraph 10 carries reverse_order 1.
    r = send(doc, sel::paragraph_start, item_text(attr::cell_text, text), item_i32(attr::keep_with, k == 60 ? 3 : 0),
             item_i32(attr::reverse_order, k == 10 ? 1 : 0));
    if (!failed(r)) r = send(doc, sel::paragraph_end);
    // This and the events below are sent after paragraph_end, so they fall between two paragraphs
    // and not inside one.
    if (!failed(r) && k == 5) r = send(doc, sel::vspace, item_double(attr::extra_lines, 1.5));
    if (!failed(r) && k == 20) r = send(doc, sel::document_ref, item_text(0, "Anchor"));
    if (!failed(r) && k == 2)
      r = send(doc, sel::format_caption, item_text(attr::caption_position, "T"), item_text(attr::cell_text, "Title"));
    if (!failed(r) && k == 3)
      r = send(doc, sel::format_caption, item_text(attr::caption_position, "B"), item_text(attr::cell_text, "Foot"));
    if (!failed(r) && k == 30) r = send(doc, sel::line);
    // The empty text takes back the "Foot" caption given after paragraph 3. The "T" title from
    // paragraph 2 is left in place.
    if (!failed(r) && k == 70)
      r = send(doc, sel::format_caption, item_text(attr::caption_position, "B"), item_text(attr::cell_text, ""));
  }
  return r;
}

// A table of a head row and 25 body rows after the paragraphs: taller than a
// quarter page, drawn at once and over the page's end.
Status table(Object* doc) {
  Status r = send(doc, sel::table_start);
  if (!failed(r)) r = send(doc, sel::head_start);
  // Row 0 is the head and rows 1 to 25 the body, so one loop of 26 rows serves both sections.
  for (int k = 0; k <= 25 && !failed(r); ++k) {
    // At row 1 the head is closed and the body opened before the row starts. The loop condition
    // has just tested r, so only the next step needs its own test.
    if (k == 1) r = send(doc, sel::head_end);
    if (!failed(r) && k == 1) r = send(doc, sel::body_start);
    if (!failed(r)) r = send(doc, sel::row_start);
    for (int c = 0; c < 2 && !failed(r); ++c) {
      r = send(doc, sel::cell_start, item_text(attr::cell_text, "cell " + std::to_string(k)));
      if (!failed(r)) r = send(doc, sel::cell_end);
    }
    if (!failed(r)) r = send(doc, sel::row_end);
  }
  // Closes the body opened at row 1; a loop that ended early has a failed r and skips both closing
  // events.
  if (!failed(r)) r = send(doc, sel::body_end);
  if (!failed(r)) r = send(doc, sel::table_end);
  return r;
}

// The environment makes the document and passes it in; the callback only uses it and returns the
// first failing status. The order matters: doc_start comes first, and the table follows the
// paragraphs so that it starts on a partly filled page.
Status document_life(Env& e) {
  return e.document_life("printer", "d.pdf", {item_i32(attr::pdf, 1)}, [](Object* doc) {
    Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
    if (!failed(r)) r = contents_and_cell(doc);
    if (!failed(r)) r = paragraphs(doc);
    if (!failed(r)) r = table(doc);
    if (!failed(r)) r = send(doc, sel::renew, item_i32(attr::stride, 1));
    if (!failed(r)) r = send(doc, sel::doc_end);
    return r;
  });
}

// Here the callback gets the adapter instead of a document, and sends the events that concern
// titles, links and page changes rather than content.
Status adapter_life(Env& e) {
  return e.adapter_life("printer", "a.pdf", {item_i32(attr::pdf, 1)}, [](Object* oda) {
    Status r = send(oda, sel::add_object, item_text(attr::into_set, "Entry"), item_i32(attr::link_only, 1));
    if (!failed(r)) r = send(oda, sel::byline, item_text(attr::into_set, "By line"));
    if (!failed(r)) r = send(oda, sel::new_title);
    if (!failed(r)) r = send(oda, sel::new_page);
    return r;
  });
}

// Each entry pairs a name with one of the life functions above. A new life is run only when it has
// an entry here.
const FailureCase<Env> kCases[] = {
    {"PRINTER.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"PRINTER.ODA", adapter_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(PrinterLoop, Env, kCases);
}  // namespace
