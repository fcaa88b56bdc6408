// make_context: the page lists, title sets and system titles kept with a
// stored output or note, changed afterwards. Each new record is written and
// its key set before the old one is released, so no key is ever left naming
// an item that is gone; the whole change is one transaction.
#include <optional>
#include <string>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/tree_methods.h"
#include "host/core/log.h"
#include "yol/include/session_trace.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kTooManyLines = st::make(0x80008021u);

bool list_empty(const AttributeItem& it) {
  if (it.type != ty::list) return item_int(it) == 0;
  for (const AttributeItem& e : list_of(it))
    if (e.v.ptr || e.p.ptr) return false;
  return true;
}

// Page events before (key 2) or after (key 10): the new list first.
Status change_pages(ChangeFrame& f, const AttributeItem& it, const ItemRef& ref, int32_t key, doc_entry_ext* h) {
  PathOpen& p = f.open();
  int32_t fresh = 0;
  if (!list_empty(it)) {
    DocumentState one;
    one.pending_pages.push_back(PendingPage::of(list_of(it)));
    Status s = persist_pages(p, one, &fresh);
    if (failed(s)) return s;
  }
  const int32_t old = h->keys[key];
  h->keys[key] = fresh;
  Status s = write_header(p.data, ref, *h);  // the key names the new list before the old one goes
  if (failed(s) || old <= 0) return s;
  const std::string pages(docpool::pages);
  return xysdel(p.store, pages.c_str(), int32_t(pages.size()), old);  // page lists are not counted
}

// A title set (keys 4, 5, 6): the new set stored and counted, the old released.
Status change_titles(ChangeFrame& f, Object* strings, int16_t id, int32_t key, doc_entry_ext* h) {
  PathOpen& p = f.open();
  int32_t fresh = 0;
  if (!list_empty(*f.in().find(id))) {
    Status s = store_titles(p, strings, f.in(), id, &fresh);
    if (!failed(s)) s = pool_incr(p, docpool::titles, fresh);
    if (failed(s)) return s;
  }
  const int32_t old = h->keys[key];
  h->keys[key] = fresh;
  Status s = pool_decr(p, docpool::titles, old);
  // The document's current set went with its last use: later output must not
  // name it.
  if (!failed(s) && old > 0 && old == f.state().title_set && !pool_exists(p, docpool::titles, old))
    f.state().title_set = 0;
  return s;
}

// System lines (keys 3 and 7): recorded anew, then the old record released.
Status change_system(ChangeFrame& f, int16_t id, int32_t which, int32_t key, doc_entry_ext* h) {
  PathOpen& p = f.open();
  DocumentState& state = f.state();
  AttributeItem only[2] = {*f.in().find(id)};
  int32_t n = 1;
  if (AttributeItem* strings = f.in().find(attr::string_manager)) only[n++] = *strings;
  if (!list_empty(only[0])) {
    Status s = store_system_titles(p, Items(n, only), &state);
    if (failed(s)) return s;
  } else {
    state.system_numbers[which] = 0;
    state.kept[which].clear();
  }
  const int32_t old = h->keys[key];
  h->keys[key] = state.system_numbers[which];
  Status s = pool_incr(p, docpool::systitles, h->keys[key]);
  if (!failed(s)) s = pool_decr(p, docpool::systitles, old);
  state.system_numbers[which] = 0;
  state.kept[which].clear();
  return s;
}

// More than 10 system lines is refused before anything is written.
Status check_counts(const Items& in) {
  for (int16_t id : {attr::system_titles, attr::system_footnotes}) {
    const AttributeItem* it = in.find(id);
    if (!it) continue;
    std::span<AttributeItem> list = list_of(*it);
    size_t n = list.size();
    while (n > 0 && !list[n - 1].v.ptr && !list[n - 1].p.ptr) --n;
    if (n > size_t(kKeptLines)) {
      host_log_error("More than " + std::to_string(kKeptLines) + " system lines were given: " + std::to_string(n) +
                     ".");
      return kTooManyLines;
    }
  }
  return 0;
}

Status change_context(ChangeFrame& f) {
  PathOpen& p = f.open();
  const Items& in = f.in();
  doc_entry_ext entry{};
  decode_doc_entry_ext(f.last()->entry_header, &entry);
  if (!(entry.type_flags & doctype::object) || entry.keys[objkey::meta] <= 0) return docst::bad_path;
  const ItemRef ref = pool_ref(p, docpool::objs, entry.keys[objkey::meta]);
  doc_entry_ext h{};
  Status s = read_header(ref, &h);
  Object* strings = in.obj(attr::string_manager);
  if (!strings) strings = p.data->string_manager;
  auto given = [&](int16_t id) { return in.find(id); };
  if (!failed(s) && given(attr::pages_before)) s = change_pages(f, *given(attr::pages_before), ref, objkey::pages_before, &h);
  if (!failed(s) && given(attr::pages_after)) s = change_pages(f, *given(attr::pages_after), ref, objkey::pages_after, &h);
  if (!failed(s) && given(attr::template_titles))
    s = change_titles(f, strings, attr::template_titles, objkey::template_titles, &h);
  if (!failed(s) && given(attr::first_note_list))
    s = change_titles(f, strings, attr::first_note_list, objkey::titles, &h);
  if (!failed(s) && given(attr::second_note_list))
    s = change_titles(f, strings, attr::second_note_list, objkey::footnotes, &h);
  if (!failed(s) && given(attr::system_titles))
    s = change_system(f, attr::system_titles, kTitleLines, objkey::system_titles, &h);
  if (!failed(s) && given(attr::system_footnotes))
    s = change_system(f, attr::system_footnotes, kFootnoteLines, objkey::system_footnotes, &h);
  if (!failed(s)) s = write_header(p.data, ref, h);
  return s;
}
}  // namespace

Status doc_make_context(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  Status s = check_counts(f.in());
  if (failed(s)) return document_failure(f.data(), s);
  return f.run(pathaccess::update | pathaccess::no_follow, [&] { return change_context(f); });
}
