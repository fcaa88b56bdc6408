// YOL.TABLE_VIEW: the spanning header and footer lines of a table, resolved in
// the second set-up pass to the visible columns they cover. A line names its
// first and last columns; a line that names neither spans the whole table.
#include <cstring>
#include <string>

#include "destinations/oda/include/table_view.h"
#include "host/classes/methods.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
// Tells the callers to leave the line out: they take its record back and go on, where other
// failures stop the pass.
constexpr Status kCoversNothing = st::make(0x8000801Fu);

struct LineScope {
  StringHandle label;
  Object** scopes;
  int32_t scope_count;
};

bool visible(const ViewTable* t, const ViewColumn* c) {
  const ViewColumn* head = c;
  while (head->stack_previous) head = head->stack_previous;
  // The first displayed column has no display_previous, so it is compared with visible_first;
  // without that it would count as hidden.
  return head->position > 0 && (t->visible_first == head || head->display_previous);
}

// The column a line names: the first in column order (or, for the last
// column, the last) whose definition name is the name; a stacked member
// stands for its stack.
ViewColumn* named_column(ViewTable* t, Object* strings, StringHandle name, bool from_end) {
  const std::string wanted(tv_text(strings, name));
  for (ViewColumn* c = from_end ? t->columns_last : t->columns_first; c; c = from_end ? c->previous : c->next) {
    if (c->dropped) continue;
    if (c->definition_name == name || (!wanted.empty() && tv_text(strings, c->definition_name) == wanted)) return c;
  }
  return nullptr;
}

int32_t order_of(const ViewTable* t, const ViewColumn* c) {
  int32_t n = 0;
  for (const ViewColumn* e = t->columns_first; e; e = e->next, ++n)
    if (e == c) return n;
  return -1;
}

// Resolves the line's columns; 0x8000801F when it covers no visible column.
Status find_ends(ViewTable* t, Object* strings, ViewTitle* line) {
  ViewColumn* first = line->first_name ? named_column(t, strings, line->first_name, false) : nullptr;
  ViewColumn* last = line->last_name ? named_column(t, strings, line->last_name, true) : nullptr;
  // An omitted name means that end of the table. A given name that matches no column leaves its
  // end null, and the line shrinks to the column at the other end.
  if (!line->first_name) first = t->visible_first;
  if (!line->last_name) last = t->visible_last;
  if (!first && !last) return kCoversNothing;
  if (!first) first = last;
  if (!last) last = first;
  // The walk below steps from first towards last through the column list, so first must not come
  // later, or it would run off the list. With columns A, B, C, D and B and D hidden, a line from D
  // to B is turned round, moves in from both ends and covers C.
  if (order_of(t, last) < order_of(t, first)) std::swap(first, last);
  // Hidden columns at either end are skipped inward.
  while (first != last && !visible(t, first)) first = first->next;
  while (last != first && !visible(t, last)) last = last->previous;
  if (!visible(t, first) || !visible(t, last)) return kCoversNothing;
  while (first->stack_previous) first = first->stack_previous;
  while (last->stack_previous) last = last->stack_previous;
  // Display order can differ from column order, so the stack heads are compared by position: heads
  // at 4 and 2 become first 2 and last 4.
  if (first->position > last->position) std::swap(first, last);
  line->first = first;
  line->last = last;
  return 0;
}

Status init_title(Object* view, TableViewData* d, ViewTitle* line, const LineScope& scope) {
  ViewTable* t = &d->table;
  Object* strings = d->view.interface_copy.string_manager;
  if (!line->texts[0]) line->texts[0] = line->texts[1] ? line->texts[1] : line->texts[2];
  // The first line with a text labels a table that has no label, even if that line then turns out
  // to cover nothing.
  if (!t->label) t->label = line->texts[0];
  // The variable is set before the text is resolved, since the text may refer to it.
  Status s = tv_set_text_variable(scope.scopes ? scope.scopes[0] : nullptr, strings, "_label_",
                                  scope.label ? scope.label : t->label);
  if (failed(s)) return s;
  if ((s = find_ends(t, strings, line)) != 0) return s;
  if (!line->texts[0]) return 0;
  s = tv_resolve_text(view, line->texts[0], scope.scopes, scope.scope_count, &line->text, &line->length);
  if (failed(s) || !line->style_flag) return s;
  const AttributeItem value =
      item_text(attr::positional, std::string_view(line->text ? line->text : "", static_cast<size_t>(line->length)));
  // The cell style is evaluated for the line's first column, so find_ends must have run; its
  // status does not affect the line.
  tv_format_val(d, line->first, line->style_object, value, t->scopes, t->scope_count);
  return 0;
}

Status fetch_line(Object* element, Object** scopes, int32_t scope_count, ViewTitle* line, StringHandle* style_name,
                  bool names_only) {
  AttributeItem items[] = {item_of(attr::first_column_name, ty::handle), item_of(attr::last_column_name, ty::handle),
                           item_of(attr::text, ty::handle),              item_of(attr::text2, ty::handle),
                           item_of(attr::text3, ty::handle),             item_of(attr::horizontal_justify, ty::byte),
                           item_of(attr::text_align, ty::byte),          item_of(attr::style, ty::handle),
                           item_of(attr::style_object, ty::object)};
  // With names_only just the first two items are requested and the line's flags are left alone;
  // style_name may then be null.
  std::span<AttributeItem> asked(items, names_only ? 2 : std::size(items));
  Status s = tv_export(element, scopes, scope_count, names_only ? nullptr : line->flags, asked);
  if (failed(s)) return s;
  auto handle = [&](int i) { return items[i].status == 0 ? static_cast<StringHandle>(items[i].v.ptr) : nullptr; };
  line->first_name = handle(0);
  line->last_name = handle(1);
  if (names_only) return 0;
  for (int i = 0; i < 3; ++i) line->texts[i] = handle(2 + i);
  line->justification = items[5].status == 0 ? static_cast<char>(items[5].v.b) : 0;
  if (!line->justification && items[6].status == 0 && items[6].v.b) {
    line->justification = static_cast<char>(items[6].v.b);
    line->alternative_justification = 1;
  }
  *style_name = handle(7);
  line->style_object = items[8].status == 0 ? items[8].v.obj : nullptr;
  return 0;
}

// The line's next is not set here, so the record must arrive with it null. spans_all must be
// final, since it is counted at once.
void append_line(ViewTitleList& list, ViewTitle* line) {
  line->previous = list.last;
  (list.last ? list.last->next : list.first) = line;
  list.last = line;
  ++list.count;
  if (line->spans_all) ++list.spanning;
}

struct LineMaker {
  Object* view;
  TableViewData* d;
  ViewTitle* spare = nullptr;  // the record a rejected line leaves for the next

  // The table may ask for records larger than ViewTitle: if ViewTitle took 200 bytes, a request of
  // 240 would give 240 and one of 0 would give 200.
  int64_t size() const {
    const int32_t given = d->table.title_record_size;
    return given > static_cast<int32_t>(sizeof(ViewTitle)) ? given : static_cast<int64_t>(sizeof(ViewTitle));
  }
  ViewTitle* take() {
    ViewTitle* line = spare ? spare : static_cast<ViewTitle*>(tv_alloc(view, size()));
    spare = nullptr;
    // A reused record still holds the rejected line's fields, so it is zeroed to its full size,
    // including the bytes beyond ViewTitle.
    if (line) std::memset(line, 0, static_cast<size_t>(size()));
    return line;
  }
  void give_back(ViewTitle* line) { spare = line; }
};

// A repeated line: one copy for every visible column, in display order, with
// the column's variables.
Status repeat_line(LineMaker& m, Object* element, const ViewTitle& fetched, ViewTitleList& list) {
  ViewTable* t = &m.d->table;
  for (ViewColumn* c = t->visible_first; c; c = c->display_next) {
    if (!c->scopes) continue;
    ViewTitle* line = m.take();
    if (!line) return st::out_of_memory;
    std::memcpy(line, &fetched, sizeof(ViewTitle));
    line->next = line->previous = nullptr;
    // The end names are fetched again because they may depend on the column's scopes; the other
    // attributes come from the first fetch.
    if (Status s = fetch_line(element, c->scopes, c->scope_count, line, nullptr, true); failed(s)) return s;
    // Here a line without names is left out for this column, where one_line would let it span the
    // table.
    if (!line->first_name && !line->last_name) {
      m.give_back(line);
      continue;
    }
    const Status s = init_title(m.view, m.d, line, {c->label, c->scopes, c->scope_count});
    if (s == 0) append_line(list, line);
    else if (s == kCoversNothing) m.give_back(line);
    else return s;
  }
  return 0;
}

Status one_line(LineMaker& m, Object* element, bool footer) {
  ViewTable* t = &m.d->table;
  Object* strings = m.d->view.interface_copy.string_manager;
  ViewTitleList& list = footer ? t->footer_lines : t->header_lines;
  ViewTitle* line = m.take();
  if (!line) return st::out_of_memory;
  line->footer = footer ? 1 : 0;
  StringHandle style_name = nullptr;
  if (Status s = fetch_line(element, t->scopes, t->scope_count, line, &style_name, false); failed(s)) return s;
  // The line's own flag and the table's flag for this kind of line must both be set. fetch_line
  // fills in the line's flags, so the test has to follow it.
  const bool kept = flag_bit(line->flags, titlebit::shown) &&
                    flag_bit(t->flags, footer ? tablebit::footer_lines : tablebit::header_lines);
  if (!kept) {
    m.give_back(line);
    return 0;
  }
  if (t->style) {
    const bool fixed = flag_bit(line->flags, titlebit::fixed);
    const char* fallback = footer ? (fixed ? "FooterFixed" : "Footer") : (fixed ? "HeaderFixed" : "Header");
    line->style = style_name ? yolv::yolgstl(t->style, strings, style_name, nullptr, 0)
                             : yolv::yolgstl(t->style, strings, nullptr, fallback, wzstlen(fallback));
  }
  line->style_flag = tv_style_flag(line->style_object);
  if (flag_bit(line->flags, titlebit::repeat)) {
    // The record is copied before it is given back, because the next take zeroes and reuses it.
    // This path leaves before spans_all is set, so repeated lines are not counted as spanning.
    const ViewTitle fetched = *line;
    m.give_back(line);
    return repeat_line(m, element, fetched, list);
  }
  line->spans_all = !line->first_name && !line->last_name ? 1 : 0;
  const Status s = init_title(m.view, m.d, line, {t->label, t->scopes, t->scope_count});
  if (s == 0) append_line(list, line);
  else if (s == kCoversNothing) m.give_back(line);
  else return s;
  return 0;
}
}  // namespace

// Header lines are handled before footer lines, so a header's text is the first candidate for the
// table label. A failure ends the pass, and lines already appended stay in their lists.
Status tv_spanning_lines(Object* view, TableViewData* d) {
  ViewTable* t = &d->table;
  LineMaker m{view, d};
  for (const TableNameList* list : {t->header_list, t->footer_list}) {
    if (!list || !list->records) continue;
    for (int32_t i = 0; i < list->record_count; ++i) {
      Object* element = list->records[i].element;
      if (!element) continue;
      if (Status s = one_line(m, element, list == t->footer_list); failed(s)) return s;
    }
  }
  return 0;
}
