// REPORT.CELL_VIEW: see standins/report_cell_view.h.
#include "standins/report_cell_view.h"

#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/output_interface.h"

namespace {
// Logs one line and answers st::bad_item, so a check can report and fail in a single return
// statement.
Status out_of_range(std::string_view what) {
  host_log_error("Report cell view: " + std::string(what) + " is out of range.");
  return st::bad_item;
}

// A null array is accepted only with a count of 0, and one null entry fails the whole list, so
// code that walks a checked list may dereference its entries.
bool list_fits(const CrossingList& list) {
  if (list.count < 0 || (list.count > 0 && !list.crossings)) return false;
  for (int32_t i = 0; i < list.count; ++i)
    if (!list.crossings[i]) return false;
  return true;
}

// Each entry is an index into a list of `limit` crossings: with a limit of 3, the values 0 to 2
// pass and 3 fails. An empty map may be null.
bool map_fits(const int32_t* map, int32_t length, int32_t limit) {
  if (length < 0 || (length > 0 && !map)) return false;
  for (int32_t i = 0; i < length; ++i)
    if (map[i] < 0 || map[i] >= limit) return false;
  return true;
}

// Answers for the state as it stands, so the counts and arrays must be filled in before `setup` is
// sent.
Status cell_view_setup(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ReportCellViewState* state = report_cell_view_state(self);
  return state ? report_cell_view_check(*state) : st::bad_item;
}

// The index stops at pending_count, which means no value is left; further calls change nothing and
// still answer 0.
Status next_cell(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ReportCellViewState* s = report_cell_view_state(self);
  if (!s) return st::bad_item;
  if (s->pending_index < s->pending_count) ++s->pending_index;
  return 0;
}

// Items 0 and 1 are used up here: the called method sees its own arguments from item 2 on, and its
// status is returned unchanged.
Status fail_over(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items || items[1].type != ty::object || !items[1].v.obj) return st::bad_item;
  return wobmth(items[1].v.obj, nullptr, items[0].v.i32, count - 2, items + 2);
}

Status make_room(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A destination made the view for a report output: the view takes the
// adapter and its document, and the output's template, which laid the
// table out, fills the table's part of the state and is told of the view
// it will drive. Then the view sets itself up.
Status model(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ReportCellViewState* state = report_cell_view_state(self);
  if (!state) return st::bad_item;
  const OutputInterface* out = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::adapter_object && items[i].type == ty::object) state->adapter = items[i].v.obj;
    else if (items[i].id == attr::output_interface && items[i].type == ty::pointer)
      out = static_cast<const OutputInterface*>(items[i].v.ptr);
  }
  // The adapter is kept in the state, so one stored earlier serves when the items bring none; the
  // output interface has to come with this call.
  if (!state->adapter || !out) return st::bad_item;
  AttributeItem document = item_of(attr::document_object, ty::object);
  if (Status s = send(state->adapter, sel::get_attrs, document); failed(s)) return s;
  state->document = document.v.obj;
  // An adapter that never chose a new-file mode writes one file.
  AttributeItem mode = item_of(attr::newfile, ty::i32);
  // A failed read is no error here: it gives mode 0.
  state->new_file_mode = failed(send(state->adapter, sel::get_attrs, mode)) ? 0 : item_int(mode);
  if (!out->templ) return out_of_range("a report output without its template");
  AttributeItem table[] = {item_obj(attr::reader, self), item_ptr(attr::report, state)};
  // This must come before `setup`, which checks the counts and arrays the template fills in
  // through the state pointer.
  if (Status s = send(out->templ, sel::export_interface, std::span(table)); failed(s)) return s;
  return send(self, sel::setup);
}

// The items a destination makes every view with: the string-set size (-1:
// none) and whether the view shares its output's pool. A report cell view
// keeps no string set and lives in a pool of its own, so both are taken and
// read back as that.
Status creation_item(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& it = items[0];
  // A write keeps the caller's item and stores nothing; a read answers -1 for the separator and 0
  // for the shared pool. The status is cleared afterwards because a read replaces the whole item.
  if (selector != sel::set_attrs) it = item_i32(it.id, it.id == attr::separator ? -1 : 0);
  it.status = 0;
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::separator, -1, attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::shared_pool, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::setup, cell_view_setup, Bind::instance},
    {sel::next_cell, next_cell, Bind::instance},
    {sel::fail_over, fail_over, Bind::instance},
    {sel::make_room, make_room, Bind::instance},
    {sel::model, model, Bind::instance},
    {attr::separator, creation_item, Bind::accessor},
    {attr::shared_pool, creation_item, Bind::accessor},
    {sel::output_page, nullptr, Bind::declared},
    {sel::process_level, nullptr, Bind::declared},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status report_cell_view_setup(ClassRequest* request) {
  return setup_class(request,
                     {"REPORT", "CELL_VIEW", "BASE.OBJECT", kModules, kAttributes, sizeof(ReportCellViewState)}, kMethods);
}

// A view is normally of a derived class, so the parent chain is climbed to the record that owns
// the block. A null view or one of an unrelated class gives null.
ReportCellViewState* report_cell_view_state(Object* view) {
  for (ClassRecord* c = view ? view->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "REPORT.CELL_VIEW") return data_of<ReportCellViewState>(view, c);
  return nullptr;
}

Status report_cell_view_check(const ReportCellViewState& s) {
  if (!list_fits(s.page) || !list_fits(s.rows) || !list_fits(s.columns)) return out_of_range("a crossing list");
  // Without a row dimension the table counts as one row, and neither the row map nor the row level
  // flags are checked.
  const int32_t rows = s.has_row ? s.rows.count : 1;
  if (s.columns.count < 1 || rows < 1) return out_of_range("the number of crossings");
  // The product is taken in 64 bits, since two 32-bit counts can overflow: 3 rows by 4 columns
  // need exactly 12 cells, 100000 by 50000 need 5000000000.
  if (s.cell_count != static_cast<int64_t>(rows) * s.columns.count || (s.cell_count > 0 && !s.cells))
    return out_of_range("the number of crossing cells");
  if (s.data_rows < 0 || s.data_columns < 0) return out_of_range("the number of data rows or columns");
  if ((s.has_row && !map_fits(s.row_map, s.data_rows, s.rows.count)) ||
      !map_fits(s.column_map, s.data_columns, s.columns.count) || (s.data_columns > 0 && !s.column_widths))
    return out_of_range("an index map");
  if (s.level_count < 0 || s.pending_count < 0 || (s.pending_count > 0 && !s.pending))
    return out_of_range("the level or pending value count");
  if (s.has_row && s.options.row_level_flags == nullptr && s.rows.count > 0) return out_of_range("the row level flags");
  if (!s.options.column_level_flags) return out_of_range("the column level flags");
  return 0;
}

// The first failing visit ends the page: earlier visits have already reached the view, and
// `output_page` is not sent. With no visits, `output_page` is still sent.
Status report_cell_view_page(Object* view, std::span<const ReportCellVisit> visits) {
  ReportCellViewState* s = report_cell_view_state(view);
  if (!s) return st::bad_item;
  for (const ReportCellVisit& v : visits) {
    if (v.cell < 0 || v.cell >= s->cell_count) return out_of_range("a visited cell");
    if (static_cast<int64_t>(v.levels.size()) > s->level_count) return out_of_range("a cell's level numbers");
    // The state borrows the visit's array without copying it, so the caller must keep the visits
    // alive while the view may read the levels.
    s->levels = v.levels.data();
    Status st = send(view, sel::process_level, item_ptr(attr::positional, const_cast<CrossingCell*>(s->cells + v.cell)),
                     item_ptr(attr::positional, const_cast<int64_t*>(v.levels.data())));
    if (failed(st)) return st;
  }
  // Rewound after the last visit, so `output_page` starts at the first pending value and moves on
  // with `next_cell`.
  s->pending_index = 0;
  return send(view, sel::output_page);
}
