// PRINTER.DOCUMENT's renew: the next numbered output file with the same
// options, or new options. What the options change decides whether the page
// globals are made anew, and whether the current document ends first.
#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/generic/include/gendoc/page_setup.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/creation_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/columns.h"
#include "host/stores/filerefs.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
constexpr int32_t kNoNumberedFile = 233;
constexpr int32_t kNumberRoom = 12;
constexpr int32_t kAllOptions = 0xFFFFF;

// What the items of a renewal ask for.
struct Renewal {
  bool anew = false;       // the page globals are made anew
  bool end_first = false;  // and the current document ends before
  bool style = false;      // a style item (made anew only when the record cannot be renewed in place)
  bool switches = false;
  bool contents_text = false;
};

void classify(const AttributeItem& it, Object* current_style, Renewal& r) {
  switch (it.id) {
    case attr::printer_title: case attr::contents_flag: case attr::color_mode: case attr::base:
    case attr::uniform: case attr::printer_columns: case attr::resolution: case attr::pdfnote:
    case attr::author: case attr::subject: case attr::keywords: case attr::no_background:
    case attr::bookmarklist: case attr::bookmarkgen:
      r.anew = true;
      break;
    case attr::file_fileref: case attr::file_path: case attr::pdfmark: case attr::printer_name:
    case attr::printer_host: case attr::quv:
      r.anew = r.end_first = true;
      break;
    case attr::display: case attr::pcl: case attr::pdf: case attr::postscript: r.switches = true; break;
    case attr::dest_name: r.contents_text = true; break;
    case attr::fontscale: r.style = true; break;
    case attr::style:
      if (it.type == ty::text || (it.type == ty::object && it.v.obj != current_style)) r.style = true;
      break;
    case attr::merged_prefs: r = Renewal{}; break;
    default: break;
  }
}

Renewal classify_all(int32_t count, AttributeItem* items, Object* current_style) {
  Renewal r;
  gen_each_item(count, items, [&](const AttributeItem& it) { classify(it, current_style, r); });
  if (r.switches && !r.contents_text) r.anew = r.end_first = true;
  return r;
}

// The value of the last item 133 before the first item of another id.
int32_t stride_of(int32_t count, AttributeItem* items) {
  int32_t value = 0;
  gen_walk_items(count, items, [&](const AttributeItem& it) {
    if (it.id != attr::stride) return true;
    value = gen_item_int(it);
    return false;
  });
  return value;
}

// Ends the page and the document's captions before the record goes.
Status leave_page(Object* self, PsoDocData* d, const Renewal& r, bool* counted) {
  Status s = send(self, sel::flush);
  if (failed(s) && s != st::no_method) return s;
  // The next file begins its columns afresh on its first page.
  s = pso_close_columns(self);
  if (failed(s)) return s;
  if (d->page_has_content) {
    ++d->completed_pages;
    *counted = true;
  }
  pso_release_captions(self);
  if (PageGlobals* g = d->globals) {
    MinipageRecord& m = g->minipages[g->minipage_depth];
    for (Object*& caption : m.attached) {
      if (caption) send(caption, sel::release);
      caption = nullptr;
    }
  }
  if (r.end_first) {
    s = send(self, sel::doc_end);
    if (failed(s) && s != st::no_method) return s;
  }
  return 0;
}

// *old_lost: the old record's file could not be written whole at its close.
Status make_anew(Object* self, ClassRecord* context, PsoDocData* d, const Renewal& r, std::span<AttributeItem> items,
                 bool* old_lost) {
  bool counted = false;
  Status s = leave_page(self, d, r, &counted);
  if (failed(s)) return s;
  const int32_t target_owned = d->target_owned;
  s = send_to(self, context->parent, sel::renew, items);
  if (failed(s)) return s;
  // The new record is made beside the old one, which ends (its file complete)
  // once the new one stands; a document that cannot make one keeps the old.
  PageGlobals* old = d->globals;
  d->globals = nullptr;
  AttributeItem make[] = {item_i32(attr::option_mask, kAllOptions),
                          item_list(attr::continuation, items.data(), static_cast<uint16_t>(items.size()))};
  {
    // The new record may write the file the old one holds: the old one's
    // close puts its pages there first, the new one's replaces them later.
    FileTargetRenewal renewing;
    s = send(self, sel::create_global, std::span(make));
  }
  if (failed(s) || !d->globals) {
    d->globals = old;
    return failed(s) ? s : st::reported;
  }
  // The old record's file is whole only if its close wrote it; a close that
  // failed (a full disk) logged the file's name, and the renewal fails with
  // it once the new record stands.
  *old_lost = failed(term_global(old));
  d->target_owned = target_owned;
  s = pso_keep_creation_items(self, Items(size32(items.size()), items.data()));
  if (failed(s)) return s;
  if (d->globals->first_setup) return psodoc_fresh_globals(self);
  pso_claim_target(d);
  if (counted) --d->completed_pages;
  return 0;
}

// Step 1: a table being produced cannot be renewed in mid-table. The table is
// ended; that it could be is an internal fault, logged once, and the document
// fails instead of the task ending.
Status check_mid_table(Object* self, PsoDocData* d) {
  if (!d->producing || d->layout_active) return 0;
  Status s = send(self, sel::table_end);
  if (failed(s)) return s;
  if (!(d->messages_once & 1)) {
    xebug("Trying to renew in mid-table!");
    d->messages_once |= 1;
  }
  return st::reported;
}

Status renew(Object* self, ClassRecord* context, PsoDocData* d, int32_t given_count, AttributeItem* given) {
  Status s = check_mid_table(self, d);
  if (failed(s)) return s;
  std::vector<AttributeItem> next;
  std::string name;
  int32_t count = given_count;
  AttributeItem* items = given;
  if (stride_of(count, items)) {
    const GenString& old = d->file_name;
    // A document that keeps no name of its file has nothing to number: a
    // file named by the number alone is never made.
    if (old.length > 0 && old.text)
      name = pso_next_file_name(std::string_view(old.text, static_cast<size_t>(old.length)));
    if ((d->options & psoopt::no_numbered_file) || name.empty()) {
      xpmlog(kTable, kNoNumberedFile);
      name.clear();
      count = 0;
    } else {
      next.push_back(item_text(attr::file_path, name));
      for (const AttributeItem& it : pso_creation_items(self)) next.push_back(it);
      items = next.data();
      count = size32(next.size());
    }
  }
  const Renewal r = classify_all(count, items, d->style.object);
  const bool anew = r.anew || (r.style && !d->globals);
  bool old_lost = false;
  if (anew) s = make_anew(self, context, d, r, std::span(items, static_cast<size_t>(count)), &old_lost);
  // The next renewal numbers on from this name: one not kept would make the
  // same file again over this one.
  if (!failed(s) && !name.empty() &&
      failed(set_gen_string(nullptr, self->pool, &d->file_name, name.data(), size32(name.size()),
                            kNoSplit, genflag::verbatim)))
    s = st::out_of_memory;
  gen_each_item(given_count, given, [&](AttributeItem& it) {
    if (it.id == attr::no_restart) it = item_i32(attr::no_restart, anew ? 0 : 1);
  });
  return !failed(s) && old_lost ? st::reported : s;
}
}  // namespace

std::string pso_next_file_name(std::string_view name) {
  int64_t number = -1;
  const char* base = nullptr;
  const char* extension = nullptr;
  int32_t base_length = 0, extension_length = 0;
  if (failed(yolv::yolext(0, name.data(), size32(name.size()), &number, &base, &base_length,
                          &extension, &extension_length)))
    return {};
  const int64_t next = number < 0 ? 1 : number + 1;
  char digits[kNumberRoom + 8];
  const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(next));
  const auto old_width = size32(name.size()) - base_length - extension_length;
  const int32_t width = std::max(std::min(old_width, kNumberRoom), n);
  std::string out(base, static_cast<size_t>(base_length));
  out.append(static_cast<size_t>(width - n), '0');
  out.append(digits, static_cast<size_t>(n));
  out.append(extension, static_cast<size_t>(extension_length));
  return out;
}

Status psodoc_renew(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  return gen_frame(&d->failed, renew(self, context, d, count, items));
}
