// create_global: a paginated document's options become the option bits of its
// page globals, which are found or set up and handed to the adapter, the
// environment manager and the document.
#include <cctype>
#include <string>
#include <string_view>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/include/gendoc/page_setup.h"
#include "host/core/ids.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "yol/include/control_blocks.h"

namespace {
// Folds the caller's items into one request, obtains page globals for it and shares them out.
// collect() walks the items in order, so a later item can override an earlier one, and then
// settles the defaults, the mask and the device. create_global() asks init_global for the record,
// retrying once in one case, and offers it to the adapter and then the environment manager. Only
// when both accept does the document keep it and fill in its texts.
constexpr int32_t kTable = 580;

struct Collected {
  GlobalRequest r;
  int32_t bits = 0;
  bool mask_given = false;
  int32_t mask = 0;
  int32_t reuse = 0;
  bool reuse_given = false;
  int32_t bookmark = 4;
  bool bookmark_after_group = false;
  int32_t group_default = -1;
  // These are views into the caller's items, so a Collected must not outlive the event that filled
  // it.
  std::string_view device, printer_title, subject, keywords, author;
  int32_t page_globals_kept = 0, printer_columns = 0;
  Object* server = nullptr;
};

// Zero clears the bit and anything else sets it, but both mark it as explicit, so "switched off"
// can be told from "not mentioned".
void flag(Collected& c, const AttributeItem& it, int32_t bit) {
  if (gen_item_int(it)) c.bits |= bit;
  else c.bits &= ~bit;
  c.r.explicit_mask |= bit;
}

void read_item(Collected& c, const AttributeItem& it) {
  switch (it.id) {
    case attr::dest_type: c.device = it.text_view(); break;
    case attr::printer_title: c.printer_title = it.text_view(); break;
    case attr::contents_flag: flag(c, it, pgopt::contents); break;
    case attr::file_fileref:
      c.r.file = it.text_view();
      // Path and fileref exclude each other, so the later of the two items decides both the name
      // and the bits.
      c.bits = (c.bits | pgopt::fileref) & ~pgopt::path;
      break;
    case attr::file_path:
      c.r.file = it.text_view();
      c.bits = (c.bits | pgopt::path) & ~pgopt::fileref;
      break;
    case attr::bookmark_value:
      c.bookmark = gen_item_int(it);
      c.bookmark_after_group = true;
      break;
    case attr::base: c.r.second_text = it.text_view(); break;
    case attr::display: flag(c, it, pgopt::display); break;
    case attr::fontscale: c.r.relative_size = gen_item_int(it); break;
    case attr::uniform: flag(c, it, pgopt::separate_flag); break;
    case attr::pcl: flag(c, it, pgopt::pcl); break;
    case attr::pdf: flag(c, it, pgopt::pdf); break;
    case attr::pdfmark: flag(c, it, pgopt::pdf_marks); break;
    case attr::option_mask:
      c.mask = gen_item_int(it);
      c.mask_given = true;
      break;
    case attr::printer_columns: c.printer_columns = gen_item_int(it); break;
    case attr::server: c.server = it.type == ty::object ? it.v.obj : nullptr; break;
    case attr::printer_name: c.r.printer = it.text_view(); break;
    case attr::printer_host: flag(c, it, pgopt::host_printing); break;
    case attr::postscript: flag(c, it, pgopt::postscript); break;
    case attr::quv: flag(c, it, pgopt::own_drivers); break;
    case attr::reuse_globals:
      c.reuse = gen_item_int(it);
      c.reuse_given = true;
      break;
    case attr::resolution: c.r.resolution = gen_item_int(it); break;
    case attr::pdfnote: flag(c, it, pgopt::marks_extra); break;
    case attr::author: c.author = it.text_view(); break;
    case attr::subject: c.subject = it.text_view(); break;
    case attr::keywords: c.keywords = it.text_view(); break;
    case attr::page_globals_kept: c.page_globals_kept = gen_item_int(it); break;
    case attr::dest_name: c.r.title = it.text_view(); break;
    case attr::entry_destination: c.r.identification = it.text_view(); break;
    case attr::compression_level: c.r.compression = gen_item_int(it); break;
    case attr::no_background: flag(c, it, 0x400); break;
    // What came before this item counts as defaults: the explicit marks are wiped though the bits
    // themselves stay, and a bookmark value seen so far becomes the group default. Items after it
    // count as explicit again.
    case attr::options_group_end:
      c.r.explicit_mask = 0;
      c.group_default = c.bookmark_after_group ? c.bookmark : c.group_default;
      c.bookmark_after_group = false;
      break;
    case attr::bookmarklist: c.r.bookmark_list = gen_item_int(it); break;
    case attr::bookmarkgen: flag(c, it, pgopt::bookmark_gen); break;
    default: break;
  }
}

bool same_name(std::string_view text, std::string_view name) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != name.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != name[i]) return false;
  return true;
}

// Collects the option bits and values (steps 2 to 5).
Collected collect(int32_t count, AttributeItem* items) {
  Collected c;
  // Without items the bookmark keeps its initial 4.
  if (count <= 0) {
    c.bits = 0x1600;
    return c;
  }
  c.bits = 0x1200;
  // A placeholder: each branch below either replaces it or runs only after an item has done so.
  c.bookmark = -2;
  gen_each_item(count, items, [&](AttributeItem& it) { read_item(c, it); });
  if (c.bookmark_after_group) {
    c.r.explicit_mask |= pgopt::further_value;
  } else if (c.group_default < 0) {
    c.bookmark = 4;
    // Adds 0x400 unless a reuse item or an explicit no_background item was given. Items that touch
    // no bits thus end at 0x1200 | 0x400 = 0x1600, the same as no items at all.
    if (!c.reuse_given && !(c.r.explicit_mask & 0x400)) c.bits |= 0x400;
  } else {
    // A group default of 0, 2, 3 or 4 is kept; 1 and anything above 4, such as 7, become 4.
    c.bookmark = (c.group_default == 1 || c.group_default > 4) ? 4 : c.group_default;
  }
  // A mask narrows the bits collected; without one every bit is kept.
  if (c.mask_given) c.bits = (c.mask & pgopt::measurement) ? (c.bits | c.mask) : (c.bits & c.mask);
  if (c.reuse) c.bits |= pgopt::reuse;
  // Case and trailing blanks do not matter, so "pcl  " matches too.
  if (same_name(c.device, "PCL")) c.bits |= pgopt::pcl;
  if (same_name(c.device, "PS")) c.bits |= pgopt::postscript;
  if (same_name(c.device, "PDF")) c.bits |= pgopt::pdf;
  if (c.r.identification.empty()) c.r.identification = c.device;
  return c;
}

// A text of the page globals: set, unless a reused record already holds one.
void set_field(PageGlobals* g, GenString* field, std::string_view text, const char* name) {
  if (text.empty()) return;
  // An existing text in a reused record wins, and the message names the field that was not
  // changed.
  if (!g->first_setup && field->length > 0) {
    xpmlog(kTable, 665, {name});
    return;
  }
  set_gen_string(nullptr, g->pool, field, text.data(), size32(text.size()), kNoSplit,
                 genflag::verbatim);
}

Status create_global(Object* self, DocumentData* d, int32_t count, AttributeItem* items) {
  Collected c = collect(count, items);
  c.r.anchor = d->adapter;
  c.r.document = self;
  c.r.options = c.bits;
  c.r.further = c.bookmark;
  c.r.trusted = host_option_on(option::raw_text) ? 1 : 0;
  Status s = 0;
  int32_t host_printing = 0;
  PageGlobals* g = init_global(c.r, &s, &host_printing);
  // The second try is made only if host printing got in the way without having been asked for; it
  // differs from the first just in the own_drivers bit.
  if (!g && host_printing && !(c.bits & pgopt::host_printing)) {
    xpmlog(kTable, 479);
    c.r.options |= pgopt::own_drivers;
    g = init_global(c.r, &s, &host_printing);
  }
  // Without a record the answer is a failure even if init_global left a success status.
  if (!g) {
    if ((c.bits & pgopt::measurement) && c.reuse) return st::reported;
    return failed(s) ? s : st::reported;
  }
  Status given = 0;
  if (d->adapter) {
    given = send(d->adapter, sel::set_attrs, item_ptr(attr::page_globals, g));
    // An adapter that does not know the attribute is no obstacle.
    if (given == st::attr_not_set) given = 0;
  }
  if (!failed(given) && d->env_mgr) given = send(d->env_mgr, sel::set_attrs, item_ptr(attr::page_globals, g));
  if (failed(given)) {
    // Nobody keeps the record: the adapter forgets it and it goes unless
    // another document still uses it, without notes of output never written.
    if (d->adapter) send(d->adapter, sel::set_attrs, item_ptr(attr::page_globals, nullptr));
    if (g->uses == 1) g->pages[0] = -1;
    term_global(g);
    return given;
  }
  // Set only after both have accepted, so a failure above leaves d->globals as it was.
  d->globals = g;
  g->escapes = d->session;
  g->report_client = d->session && d->session->report_client.object ? 1 : 0;
  set_field(g, &g->title, c.printer_title, "TITLE");
  set_field(g, &g->subject, c.subject, "SUBJECT");
  set_field(g, &g->keywords, c.keywords, "KEYWORDS");
  set_field(g, &g->author, c.author, "AUTHOR");
  // This one is overwritten even without an item, then with 0, whereas the columns and server
  // below change only when given, so a reused record keeps its own.
  g->page_globals_kept = c.page_globals_kept;
  if (c.printer_columns) g->printer_columns = c.printer_columns;
  if (c.server) g->server = c.server;
  return 0;
}
}  // namespace

Status gendoc_create_global(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable*) {
  return gendoc_framed(self, context, selector,
                       [&](DocumentData* d) { return create_global(self, d, count, items); });
}

