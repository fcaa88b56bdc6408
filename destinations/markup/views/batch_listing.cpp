/*
 * Turns the lines of a batch listing into verbatim events on a document. Each line comes with a
 * kind letter, by which markup_batch_line marks the state, closes the container or writes the
 * text. What one line leaves for the next is in BatchListingState: whether the container was never
 * opened, is open or is closed, whether a line has been written, and whether a 'k' line is
 * pending. Lines to be written pass through data_line, which opens a container or asks the adapter
 * for a new page first. markup_batch_end must come last, to finish an open container and reset the
 * state for another listing.
 */
#include "destinations/markup/views/batch_listing.h"

#include <cctype>

namespace {
constexpr std::string_view kBatch = "Batch";

AttributeItem letter(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(value);
  return it;
}

Status finish(Object* document, std::string_view event) {
  return send(document, sel::event_out, item_text(0, event), item_i32(attr::finish, 1));
}

// Finished from the inside out, the reverse of the order in open_container.
Status finish_container(Object* document) {
  Status s = finish(document, "verbatim");
  return failed(s) ? s : finish(document, "verbatim_container");
}

// Does nothing unless the container is open, so callers need not check. The state changes only
// after both finish events have gone out.
Status close_container(BatchListingState* st, Object* document) {
  if (st->container != batchcontainer::open) return 0;
  if (Status s = finish_container(document); failed(s)) return s;
  st->container = batchcontainer::closed;
  st->line_started = 0;
  return 0;
}

Status open_container(BatchListingState* st, Object* document, bool typed) {
  Status s = typed ? send(document, sel::event_out, item_text(0, "verbatim_container"), item_text(attr::style, kBatch),
                          item_text(attr::value_type, kBatch))
                   : send(document, sel::event_out, item_text(0, "verbatim_container"), item_text(attr::style, kBatch));
  if (!failed(s))
    s = send(document, sel::event_out, item_text(0, "verbatim"), letter(attr::text_align, 'l'),
             item_text(attr::style, kBatch));
  // Marked open only when both events were sent, so a failed start is not taken for an open
  // container.
  if (!failed(s)) st->container = batchcontainer::open;
  return s;
}

Status new_page(Object* adapter) {
  return send(adapter, sel::new_page, item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1),
              item_i32(attr::given_anchor, 1));
}

Status open_on_new_page(BatchListingState* st, Object* adapter, Object* document) {
  Status s = new_page(adapter);
  return failed(s) ? s : open_container(st, document, false);
}

Status write_line(BatchListingState* st, Object* document, char control, std::string_view text) {
  // Writing a line uses up the pending 'k' mark, so the mark affects only the lines up to the next
  // one written.
  st->kind_k = 0;
  st->line_started = 1;
  const int32_t blanks = control == 'O' ? 1 : control == '-' ? 2 : 0;
  for (int32_t i = 0; i < blanks; ++i)
    if (Status s = send(document, sel::event_out, item_text(0, "verbatim_text"), item_text(attr::style, kBatch),
                        item_i32(attr::empty, 1));
        failed(s))
      return s;
  return send(document, sel::event_out, item_text(0, "verbatim_text"), item_i32(attr::control, 0),
              item_text(attr::value, text), item_text(attr::style, kBatch), item_i32(attr::print_directives, 0),
              item_i32(attr::empty, 1));
}

// Makes sure the container is open for a data line, then writes it.
Status data_line(BatchListingState* st, Object* adapter, Object* document, bool form_feed, char control,
                 std::string_view text) {
  Status s = 0;
  // A form feed counts only after a line has been written. For example, with an open container and
  // no 'k' pending, it closes the container, asks for a new page, opens a new container and writes
  // the line there. With 'k' pending, an open container is kept.
  if (st->line_started && form_feed) {
    if (!st->kind_k) s = close_container(st, document);
    if (!failed(s) && st->container != batchcontainer::open) s = open_on_new_page(st, adapter, document);
  } else if (st->container == batchcontainer::never) {
    // The first container of a listing opens on the current page, unless a 'k' line came before
    // it.
    s = st->kind_k ? open_on_new_page(st, adapter, document) : open_container(st, document, false);
  } else if (st->container == batchcontainer::closed) {
    s = open_on_new_page(st, adapter, document);
  }
  return failed(s) ? s : write_line(st, document, control, text);
}

// A heading line: dropped while the adapter keeps procedure titles.
Status heading_line(BatchListingState* st, Object* adapter, Object* document, char control, std::string_view text) {
  AttributeItem titles = item_of(attr::title_slot_count, ty::i32);
  // The heading is also dropped, without an error, when the adapter cannot answer the question.
  if (failed(send(adapter, sel::get_attrs, titles)) || titles.status != 0 || item_int(titles) != 0) return 0;
  // A heading after a 'k' line gets a fresh typed container but no new page. data_line then finds
  // it open and only writes the line.
  if (st->kind_k && st->container != batchcontainer::never) {
    Status s = close_container(st, document);
    if (!failed(s)) s = open_container(st, document, true);
    if (failed(s)) return s;
  }
  return data_line(st, adapter, document, false, control, text);
}
}  // namespace

Status markup_batch_line(BatchListingState* st, Object* adapter, Object* document, char kind, char control,
                         std::string_view text) {
  switch (std::tolower(static_cast<unsigned char>(kind))) {
    case 'k':
      st->kind_k = 1;
      return 0;
    case 'b':
      return 0;
    case 'f':
    case 't': {
      // An 'f' line closes the container even when nothing has been written in it; a 't' line
      // needs a written line first. Neither closes it while a 'k' is pending.
      const bool closes = (st->line_started || (kind | 0x20) == 'f') && !st->kind_k;
      return closes ? close_container(st, document) : 0;
    }
    case 'h':
      return heading_line(st, adapter, document, control, text);
    default:
      // Setting bit 0x20 lowers an ASCII letter, so 'D' and 'd' are alike. Only that kind with
      // control '1' is a form feed.
      return data_line(st, adapter, document, (kind | 0x20) == 'd' && control == '1', control, text);
  }
}

Status markup_batch_end(BatchListingState* st, Object* document) {
  // close_container is not used, as it would leave the state closed and make the next listing
  // begin with a new page.
  if (st->container == batchcontainer::open)
    if (Status s = finish_container(document); failed(s)) return s;
  st->container = batchcontainer::never;
  st->line_started = 0;
  return 0;
}
