// RTF.ODA's page starts. Each page start ends the previous section and begins
// a new one with the page in twips, its columns and the page-number start,
// then a header that holds the date and page-number line and the system
// titles, and a footer that holds the system footnotes, so that a word
// processor repeats them on every printed page. In body-title mode the titles
// and footnotes go into the body instead, with explicit page breaks; only the
// date and page number stay in the header. Also here: the blank lines between
// outputs (vspace) and the pre-page text.
#include <span>
#include <string>
#include <string_view>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/rtf/adapter/oda.h"
#include "destinations/rtf/adapter/oda_writer.h"
#include "destinations/rtf/document/document.h"
#include "host/classes/methods.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kHeaderLine = 360;   // the date and page-number line above the titles
constexpr int32_t kLeastHeader = 720;  // a header distance below this is raised
constexpr size_t kLandscape = 9;       // the orientation option's value for landscape
constexpr size_t kPortrait = 8;
constexpr char kDateCell[] = "\x03RSYM_DATE";
constexpr char kPageCell[] = "\x03RSYM_THISPAGE";

// What a page-start request asks.
struct PageStart {
  int32_t entire = 1;         // 0 at a start-page start: no section page break
  bool begin = false;         // start a new section all the same
  bool finish = false;        // finish the page
  bool no_break = false;      // no explicit page break at the end
  bool new_page = false;      // the section starts on a new page
  bool no_page_break = false;  // body-title mode: finish without the page break
  bool closing = false;       // body-title mode: finish even at the file's start
  bool stop = false;          // body-title mode: stop after finishing
  bool given = false;
};

PageStart read_start(Items in) {
  PageStart p;
  p.given = !in.empty();
  for (AttributeItem& it : in) {
    const bool on = item_int(it) != 0;
    switch (it.id) {
      case attr::entire_page: p.entire = item_int(it); break;
      case attr::page_begin: p.begin = on; break;
      case attr::page_again: p.finish = on; break;
      case attr::first_page: p.no_break = on; break;
      case attr::break_now: p.new_page = on; break;
      case attr::terminating: p.no_page_break = on; break;
      case attr::closing_page: p.closing = on; break;
      case attr::release_nested: p.stop = on; break;
      default: break;
    }
  }
  return p;
}

// A flag option: on when it cannot be read.
bool option_on(std::string_view name) {
  int64_t value = 0;
  return failed(xyrngef(name, &value)) || value != 0;
}

std::string orientation() {
  char* value = nullptr;
  int32_t length = 0;
  if (failed(xyrcgef("ORIENTATION", &value, &length))) return {};
  std::string text(value, static_cast<size_t>(length));
  xyrfree(value);
  return text;
}

const PageGlobals* globals_of(const RtfOdaData* d) { return static_cast<const PageGlobals*>(d->page_globals); }

struct Switches {
  bool date = true;
  bool number = true;
  bool any() const { return date || number; }
};

// "\sect" unless this is the file's first section, the section words, and
// the section's page size when the page is turned or the document began so.
Status section_words(Object* self, RtfOdaData* d, RtfOdaWriter& w, bool first_of_file, bool no_section_break) {
  w.put("", 3);
  if (first_of_file) {
    // The contents page comes first in the first file; its section ends here.
    bool contents = false;
    if (Status s = w.flush(); failed(s)) return s;
    if (Status s = rtfoda_contents_page(d, &contents); failed(s)) return s;
    if (contents) first_of_file = false;
  }
  if (!first_of_file) w.put("\\sect", 2);
  w.put("\\sectd\\linex0\\endnhere", 2);
  if (no_section_break) w.put("\\sbknone", 2);
  Status s = w.flush();
  if (failed(s)) return s;
  const RtfPage page = rtf_page_of(globals_of(d));
  const int32_t width = page.width + page.left + page.right;
  const int32_t height = page.height + page.top + page.bottom;
  const std::string turn = orientation();
  bool sized = turn.size() == kLandscape;
  if (turn.size() == kPortrait && d->document) {
    AttributeItem landscape = item_of(attr::landscape, ty::i32);
    sized = !failed(send(d->document, sel::get_attrs, landscape)) && item_int(landscape) != 0;
  }
  (void)self;
  if (!sized) return 0;
  w.put(rtf_format("\\pgwsxn%d\\pghsxn%d", width, height), 0);
  if (turn.size() == kLandscape) w.put("\\lndscpsxn", 0);
  return w.flush();
}

// "\cols" and the break word when the page has text columns.
Status column_words(RtfOdaData* d, RtfOdaWriter& w, const PageStart& p, bool start_page, bool first_of_file,
                    bool body_title) {
  const PageGlobals* g = globals_of(d);
  const int32_t columns = g ? g->printer_columns : 0;
  // The document's tables and paragraphs take one column's width.
  if (d->document) rtf_doc(d->document)->section_columns = columns < 2 ? 0 : columns;
  if (columns < 2) {
    d->previous_columns = columns;
    return 0;
  }
  const bool changed = columns != d->previous_columns;
  d->previous_columns = columns;
  w.put(rtf_format("\\cols%d", columns), 0);
  if (body_title) {
    w.put("\\sbkcol", 0);
  } else if (p.new_page) {
    if (!start_page) w.put("\\sbkpage", 2);
  } else if (start_page) {
    w.put("\\sbkcol", 2);
  } else if (!first_of_file) {
    w.put(changed ? "\\sbkpage" : "\\sbkcol", 2);
  }
  return w.flush();
}

// Page numbering starts again where the first-page-number option changed
// since the last section of the file; the file's first section takes it from
// the document's "\pgnstart".
Status restart_words(RtfOdaData* d, RtfOdaWriter& w, bool first_of_file) {
  int64_t first = 1;
  if (failed(xyrngef(option::pageno, &first))) return 0;
  const bool restart = !first_of_file && d->page_number_seen != 0 && first != d->page_number_seen;
  d->page_number_seen = first;
  if (!restart) return 0;
  w.put(rtf_page_number_restart(static_cast<int32_t>(first)), 0);
  return w.flush();
}

// The header and footer distances and the section's margins, then the
// section text of the open request.
Status margin_words(RtfOdaData* d, RtfOdaWriter& w, const Switches& on) {
  const RtfPage page = rtf_page_of(globals_of(d));
  const int32_t header = d->header_distance ? d->header_distance : rtf_header_distance(page.top, on.any());
  const int32_t footer = d->footer_distance ? d->footer_distance : page.bottom;
  w.put(rtf_format("\\headery%d\\footery%d\\marglsxn%d\\margrsxn%d\\margtsxn%d\\margbsxn%d", header, footer, page.left,
                   page.right, page.top, page.bottom),
        1);
  const std::string_view section = textout::owned_view(d->texts[static_cast<int32_t>(RtfOdaText::section)]);
  if (section.size() >= 2) w.put(section, 1);
  return w.flush();
}

// The date and page-number line: a one-row table of the "BodyDate" and
// "PageNo" cells, whose inline functions become a date and a page field.
Status date_and_number(RtfOdaData* d, RtfOdaWriter& w, const Switches& on, bool close_header) {
  Object* doc = d->document;
  Status s = send(doc, sel::table_start, item_text(attr::style, "BodyDate"));
  if (!failed(s)) s = send(doc, sel::row_start);
  AttributeItem right = item_of(attr::text_align, ty::byte);
  right.v.b = 'R';
  if (!failed(s) && on.date)
    s = send(doc, sel::format_cell, item_text(attr::style, "BodyDate"), item_text(attr::into_set, kDateCell), right);
  if (!failed(s) && on.number)
    s = send(doc, sel::format_cell, item_text(attr::style, "PageNo"), item_text(attr::into_set, kPageCell), right);
  if (!failed(s)) s = send(doc, sel::row_end);
  if (!failed(s)) s = send(doc, sel::table_end);
  if (failed(s)) return 0;  // the line is left out; the page goes on
  if (!close_header) return 0;
  w.put("{ }}}", 3).put("{\\footer\\pard\\plain\\qc{ }}", 3);
  return w.flush();
}

Status header_open(RtfOdaWriter& w, const Switches& on) {
  w.put("{\\header\\pard\\plain\\qc", 2);
  if (on.any()) w.put("\\pvmrg\\phmrg\\posxr\\posy0", 2);
  w.put("{", 3);
  return w.flush();
}

Status system_titles(Object* self, int32_t kind) { return send(self, sel::system_titles, item_i32(0, kind)); }

// The procedure titles the parent keeps, when it keeps any.
Status procedure_titles(Object* self, const RtfOdaData* d) {
  if (!rtfoda_has_procedure_titles(d)) return 0;
  return send(self, sel::new_title, item_i32(attr::write_now, kRtfPageTitles));
}

// The blank-lines mode and page-break state a page start leaves.
void end_state(RtfOdaData* d, const PageStart& p, bool start_page) {
  d->blank_lines_mode = p.entire != 0 ? -1 : 0;
  if (start_page) d->page_break_state = p.new_page ? 0 : 1;
}

Status header_mode(Object* self, RtfOdaData* d, const PageStart& p) {
  RtfOdaWriter w(d);
  const bool start_page = d->startpage > 0;
  if (!start_page) {
    w.put("{\\par}", 3);
    if (Status s = w.flush(); failed(s)) return s;
  }
  if (p.finish && !p.begin && !p.new_page) return 0;
  const bool first_of_file = d->files.at_file_start();
  d->files.written();
  d->bylines_on_page = 0;
  const Switches on{option_on("DATE"), option_on("NUMBER")};
  Status s = section_words(self, d, w, first_of_file, !p.new_page && (!start_page || p.entire == 0));
  if (!failed(s)) s = column_words(d, w, p, start_page, first_of_file, false);
  if (!failed(s)) s = restart_words(d, w, first_of_file);
  if (!failed(s)) s = margin_words(d, w, on);
  if (!failed(s)) s = header_open(w, on);
  if (!failed(s) && on.any()) s = date_and_number(d, w, on, false);
  if (!failed(s) && !(d->title_suppression & 1)) {
    s = system_titles(self, 0);
    // At a start-page start the procedure titles and the by-line repeat on
    // every page, in the header.
    if (!failed(s) && start_page) s = procedure_titles(self, d);
    if (!failed(s) && start_page && d->byline) s = send(self, sel::byline, item_i32(attr::entire_page, 1));
  }
  if (failed(s)) return s;
  w.put("}}", 3).put("{\\footer\\pard\\plain\\qc{", 3);
  if (failed(s = w.flush())) return s;
  if (!(d->title_suppression & 2) && failed(s = system_titles(self, 1))) return s;
  w.put("}}", 2);
  if (failed(s = w.flush())) return s;
  if (!start_page && !(d->title_suppression & 1)) {
    if (failed(s = procedure_titles(self, d))) return s;
    if (failed(s = send(self, sel::byline, item_i32(attr::entire_page, 1)))) return s;
  }
  end_state(d, p, start_page);
  if (!start_page && d->page_break_state != 2 && !p.no_break) {
    w.put("{\\page}", 3);
    if (failed(s = w.flush())) return s;
    d->page_break_state = p.new_page ? 0 : 2;
  }
  d->objects_on_page = 0;
  return send(self, sel::make_prepage);
}

// Body-title mode: the footnotes end the page in the body and the titles
// begin the next one there; the header keeps the date and page number.
Status finish_body_page(Object* self, RtfOdaData* d, RtfOdaWriter& w, const PageStart& p, bool start_page) {
  Status s = send(d->document, sel::paragraph);
  if (failed(s)) return s;
  w.put("{\\pard\\plain\\qc{", 3);
  if (failed(s = w.flush())) return s;
  if (!(d->title_suppression & 2) && failed(s = system_titles(self, 1))) return s;
  w.put("}\\par}", 2);
  if (failed(s = w.flush())) return s;
  if (p.no_page_break || d->files.at_file_start() || !(start_page || p.new_page)) return 0;
  const PageGlobals* g = globals_of(d);
  if (!g || g->printer_columns < 2) {
    w.put("{\\page\\par}", 3);
    if (failed(s = w.flush())) return s;
  }
  d->page_break_state = 0;
  d->files.renewed();
  return 0;
}

Status body_mode(Object* self, RtfOdaData* d, const PageStart& p) {
  RtfOdaWriter w(d);
  if (p.given && !p.new_page && p.entire == 0 && !p.begin && !p.finish) return 0;
  const bool start_page = d->startpage > 0;
  if (!start_page) {
    w.put("{\\par}", 3);
    if (Status s = w.flush(); failed(s)) return s;
  }
  Status s = 0;
  if (p.finish && (!d->files.at_file_start() || p.closing) && failed(s = finish_body_page(self, d, w, p, start_page)))
    return s;
  if (p.stop) return 0;
  // A section that begins the file (or the page after an explicit break)
  // has no "\sect" before it.
  bool first_of_file = d->files.at_file_start();
  if (p.new_page) {
    if (d->newfile == 0) d->files.renewed();
    else d->files.written();
  } else {
    d->files.written();
    if (p.finish && !p.begin) return 0;
  }
  first_of_file = first_of_file || d->files.at_file_start();
  d->files.written();
  d->bylines_on_page = 0;
  const Switches on{option_on("DATE"), option_on("NUMBER")};
  s = section_words(self, d, w, first_of_file, true);
  if (!failed(s)) s = column_words(d, w, p, start_page, first_of_file, true);
  if (!failed(s)) s = restart_words(d, w, first_of_file);
  if (!failed(s)) s = margin_words(d, w, on);
  if (!failed(s)) s = header_open(w, on);
  if (failed(s)) return s;
  if (on.any()) {
    s = date_and_number(d, w, on, true);
  } else {
    w.put("{ }}}", 3);
    s = w.flush();
  }
  if (failed(s)) return s;
  if (!(d->title_suppression & 1) && !p.new_page) {
    if (start_page || p.no_break || d->page_break_state != 2 || d->newfile > 1) {
      s = system_titles(self, 0);
    } else {
      w.put("{\\pard\\par}", 3);
      s = w.flush();
    }
    if (!failed(s)) s = procedure_titles(self, d);
    if (!failed(s)) s = send(self, sel::byline, item_i32(attr::entire_page, 1));
    if (failed(s)) return s;
  }
  end_state(d, p, start_page);
  if (!start_page && d->page_break_state != 2 && !p.no_break && !p.new_page) {
    w.put("{\\page}", 3);
    if (failed(s = w.flush())) return s;
    d->page_break_state = 2;
  }
  s = send(self, sel::make_prepage);
  if (!failed(s)) d->objects_on_page = 0;
  return s;
}
// While a page start writes, the tables of its header and footer take no
// contents entries.
template <class Write>
Status during_page_start(RtfOdaData* d, Write write) {
  d->in_page_start = 1;
  const Status s = write();
  d->in_page_start = 0;
  return s;
}
}  // namespace

int32_t rtf_header_distance(int32_t top_margin, bool date_or_number) {
  const int32_t line = date_or_number ? kHeaderLine : 0;
  const int32_t t = top_margin + line;
  return t >= kLeastHeader ? t : kLeastHeader - line;
}

YOL_METHOD(rtfoda_new_page) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (d->bodytitle) return send(self, sel::body_title, rtf_items(count, items));
  if (!d->buffer || !d->document) return 0;
  return during_page_start(d, [&] { return header_mode(self, d, read_start(Items(count, items))); });
}

YOL_METHOD(rtfoda_body_title) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (!d->buffer || !d->document) return 0;
  return during_page_start(d, [&] { return body_mode(self, d, read_start(Items(count, items))); });
}

// Blank lines between outputs, unless a page start has just been written.
YOL_METHOD(rtfoda_vspace) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  const int32_t lines = count > 0 ? item_int(items[0]) : 0;
  if (lines == 0) return 0;
  if (d->blank_lines_mode >= 0 && d->document && (d->page_break_state == 0 || d->objects_on_page > 1)) {
    RtfOdaWriter w(d);
    rtfoda_blank_lines(d, w, lines);
    w.flush();
  }
  d->blank_lines_mode = 0;
  if (d->page_break_state == 1) d->page_break_state = 0;
  return 0;
}

// The pre-page text, written at one page start only.
YOL_METHOD(rtfoda_make_prepage) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfOdaData* d = rtf_oda(self);
  const std::string text(textout::owned_view(d->texts[static_cast<int32_t>(RtfOdaText::prepage)]));
  if (text.empty() || !d->document) return 0;
  Object* doc = d->document;
  Status s = send(doc, sel::table_start, item_text(attr::style, "TitleAndNoteContainer"));
  if (!failed(s)) s = send(doc, sel::row_start);
  if (!failed(s)) s = send(doc, sel::format_cell, item_text(attr::into_set, text));
  if (!failed(s)) s = send(doc, sel::row_end);
  if (!failed(s)) s = send(doc, sel::table_end);
  if (failed(s)) return s;
  return send(self, sel::set_attrs, item_text(attr::prepage, ""));
}

// The by-line: written by the generic adapter when the by-line option is on
// (a text given here is written as it stands); either way the caller's
// answer slot hears that the by-line was taken care of.
Status rtfoda_byline(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  Items in(count, items);
  const bool on = host_option_on("BYLINE");
  Status s = 0;
  const std::string_view text = in.text(attr::into_set);
  if (on && !text.empty() && d->document) {
    AttributeItem centre = item_of(attr::text_align, ty::byte);
    centre.v.b = 'C';
    s = send(d->document, sel::format_text, item_text(attr::positional, text), centre);
  } else if (on) {
    s = send_to(self, context->parent, selector, std::span<AttributeItem>(items, items ? size_t(std::max(count, 0)) : 0));
  }
  if (!failed(s) && on) ++d->bylines_on_page;
  for (AttributeItem& it : in)
    if (it.id == attr::byline_answer) it = item_i32(attr::byline_answer, 1);
  return s;
}
