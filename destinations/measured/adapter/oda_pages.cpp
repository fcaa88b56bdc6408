// MEASURED.ODA's page break: the page's footnotes, its geometry in twips (the
// "new_page" event inside an environment of its own) and its titles block;
// and vertical space as empty paragraphs.
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/measured/adapter/oda.h"
#include "destinations/measured/document/document.h"
#include "host/core/options.h"

namespace {
constexpr int32_t kHeaderOffset = 360;
constexpr int32_t kNoTitlesBlock = 1;    // title suppression bit 0
constexpr int32_t kNoFootnoteTitles = 2;  // title suppression bit 1

// With no items sent, page_break alone is 1, so a bare new_page call still writes the page block;
// a caller must send that item as 0 to ask for nothing.
struct PageRequest {
  int32_t footnotes_only = 0;       // 950
  int32_t footnotes_and_page = 0;   // 949
  int32_t first_page = 0;           // 2726
  int32_t page_break = 1;           // 435
  int32_t no_page_event = 0;        // 299
  int32_t force_footnotes = 0;      // 494
  int32_t force_system_titles = 0;  // 951
  int32_t no_titles = 0;            // 2355
  int32_t no_byline = 0;            // the caller writes the by-line after the page
};

// The attribute names do not match the fields they fill, so go by the field an item is copied to.
// An id sent twice keeps the last value, and other ids are passed over.
PageRequest read_request(int32_t count, AttributeItem* items) {
  PageRequest r;
  gen_each_item(count, items, [&](AttributeItem& it) {
    const int32_t v = item_int(it);
    switch (it.id) {
      case attr::page_again: r.footnotes_only = v; break;
      case attr::page_begin: r.footnotes_and_page = v; break;
      case attr::break_now: r.first_page = v; break;
      case attr::entire_page: r.page_break = v; break;
      case attr::terminating: r.no_page_event = v; break;
      case attr::closing_page: r.force_footnotes = v; break;
      case attr::first_page: r.force_system_titles = v; break;
      case attr::release_nested: r.no_titles = v; break;
      case attr::no_byline: r.no_byline = v; break;
      default: break;
    }
  });
  return r;
}

// The whole of a page break but the resetting of the state record's mode.
class PageBreak {
 public:
  PageBreak(Object* self, const PageRequest& r) : self_(self), doc_(meas_oda_document(self)), m_(meas_oda(self)), r_(r) {}

  // The footnotes of the page being left come first, then the page event, then the new page's
  // block. The first failing event ends the run, and the steps after it are left undone.
  Status run() {
    Status s = 0;
    // paragraph_skipped_ stays true when leading paragraphs are already counted; page_block() and
    // titles() then choose differently by it.
    if (m_->leading_paragraphs <= 0) {
      if (failed(s = meas_fire(doc_, "paragraph", Fire::start))) return s;
      paragraph_skipped_ = false;
    }
    if ((r_.footnotes_only || r_.footnotes_and_page) && failed(s = footnotes())) return s;
    // With two or more printer columns no "page" event is sent, yet title_state is still reset.
    // Without page globals the document counts as one column.
    if (!r_.no_page_event && !m_->page_events_off && r_.first_page) {
      const PageGlobals* g = meas_globals(doc_);
      if ((!g || g->printer_columns < 2) && failed(s = meas_fire(doc_, "page", Fire::start))) return s;
      m_->title_state = 0;
    }
    // Set after footnotes(), which reads the old value to learn whether a page was already under
    // way.
    m_->page_started = 1;
    if (!r_.no_titles && (!r_.footnotes_only || r_.first_page || r_.footnotes_and_page)) return page_block();
    return 0;
  }

 private:
  Status footnotes() {
    Status s = meas_fire(doc_, "make_footnotes", Fire::plain);
    if (!failed(s) && !(m_->title_suppression & kNoFootnoteTitles))
      s = send(self_, sel::system_titles, item_i32(attr::positional, 1), item_i32(attr::positional, 3));
    if (!failed(s)) s = meas_fire(doc_, "make_footnotes", Fire::finish);
    if (!failed(s) && r_.footnotes_only && (!m_->page_started || r_.force_footnotes))
      s = meas_fire(doc_, "footnotes", Fire::start);
    return s;
  }

  Status page_block() {
    // Back to 0 before titles() runs, since a by-line written from there counts itself again.
    m_->byline_count = 0;
    const MeasPage p = meas_page(meas_globals(doc_));
    AttributeItem header = item_i32(attr::height_alias, meas_header_position(p.top, meas_header_offset()));
    const std::string_view page_text = genoda_data(self_)->page_name.view();
    Status s = meas_page_event(doc_, std::span(&header, 1), "new_page",
                               item_text(attr::value, page_text.size() >= 2 ? page_text : std::string_view()));
    if (!failed(s)) s = meas_fire(doc_, "titles", Fire::plain);
    if (!failed(s) && !(m_->title_suppression & kNoTitlesBlock)) s = titles();
    if (!failed(s)) s = meas_fire(doc_, "titles", Fire::finish);
    if (failed(s)) return s;
    // This is what the next page break sees: after a page whose paragraph was written and whose
    // first_page was 0 the state is 2, and titles() may then write a plain paragraph in place of
    // the system titles.
    m_->title_continuation = r_.page_break ? -1 : 0;
    m_->title_state = r_.first_page ? 0 : paragraph_skipped_ ? 1 : 2;
    m_->title_status = 0;
    return 0;
  }

  Status titles() {
    Status s = 0;
    if (!r_.first_page) {
      const bool system = paragraph_skipped_ || r_.force_system_titles || m_->title_state != 2 ||
                          m_->second_title_count > 1;
      s = system ? send(self_, sel::system_titles, item_i32(attr::positional, 0), item_i32(attr::positional, 3))
                 : meas_fire(doc_, "paragraph", Fire::start);
    }
    // Sent without items, so that the title lines come from the generic adapter's slots and
    // titles_changed is cleared.
    if (!failed(s) && genoda_data(self_)->title_slot_count != 0) s = send(self_, sel::new_title);
    if (!failed(s) && !r_.no_byline) s = send(self_, sel::byline, item_i32(attr::entire_page, 1));
    return s;
  }

  Object* self_;
  Object* doc_;
  MeasuredOdaData* m_;
  PageRequest r_;
  bool paragraph_skipped_ = true;
};
}  // namespace

// Both options must be read and both be 0 to drop the offset: 0 and 0 give 0, 0 and 1 give 360,
// and a failed read gives 360.
int32_t meas_header_offset() {
  int64_t lines = 1, skip = 1;
  const bool read = !failed(xyrngef(option::header_lines, &lines)) && !failed(xyrngef(option::header_skip, &skip));
  return read && lines == 0 && skip == 0 ? 0 : kHeaderOffset;
}

YOL_METHOD(measoda_new_page) {
  TraceGuard trace(self, context, selector);
  const PageRequest r = read_request(count, items);
  if (!r.footnotes_only && !r.footnotes_and_page && !r.first_page && !r.page_break) return 0;
  Object* doc = meas_oda_document(self);
  MeasuredDocData* d = meas_doc(doc);
  if (!d || !d->state) return st::bad_item;
  d->state->mode = measmode::page;
  const Status s = PageBreak(self, r).run();
  // The mode goes back to idle after a failed run too. The state is tested again because doc_end
  // frees it and sets the pointer to null.
  if (d->state) d->state->mode = measmode::idle;
  return s;
}

// Vertical space: as many empty paragraphs as lines asked for (item 0).
YOL_METHOD(measoda_vspace) {
  TraceGuard trace(self, context, selector);
  const int32_t lines = count > 0 && items ? item_int(items[0]) : 0;
  Object* doc = meas_oda_document(self);
  Status s = 0;
  for (int32_t i = 0; i < lines && !failed(s); ++i) s = meas_fire(doc, "paragraph", Fire::start);
  return s;
}
