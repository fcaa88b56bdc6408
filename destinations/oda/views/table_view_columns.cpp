// YOL.TABLE_VIEW: building the column records in the first set-up pass, from
// the table template's column definitions and the data object's columns
// (data-driven or template-driven), the stacks their keys make, the chaining
// of stacks in the second pass, and the BEST formats of numeric columns, which
// the data object chooses while it stores the rows.
#include <cstring>
#include <string>
#include <vector>

#include "destinations/oda/include/table_view.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/string_services.h"
#include "yol/include/yol_services.h"

namespace {
// Four bytes with no terminator, which new_record copies by sizeof to the start of each record.
constexpr char kColumnEye[4] = {'Y', 'o', 'S', 'c'};
constexpr int32_t kDefaultBestWidth = 10;

// State shared by the helpers of one tv_build_columns call. used_columns keeps the template-driven
// walk from giving one data column to two records; used_definitions tells computed_columns which
// definitions the data-driven walk has already matched.
struct Builder {
  Object* self;
  TableViewData* d;
  ViewTable* t;
  Object* strings;
  std::vector<uint8_t> used_columns;  // by data-column index
  std::vector<uint8_t> used_definitions;
};

// A missing definition list counts as empty, so loops bounded by this count never reach
// definition() with a null list.
int32_t definition_count(const ViewTable* t) { return t->definitions ? t->definitions->record_count : 0; }
const NameListRecord& definition(const ViewTable* t, int32_t i) { return t->definitions->records[i]; }

// Names are one when their handles are; handles of two stores compare by text.
bool same_name(Object* strings, StringHandle a, StringHandle b) {
  // Two null handles are not the same name, so columns without a stack key never end up sharing a
  // stack.
  if (a == b) return a != nullptr;
  if (!a || !b) return false;
  const std::string ta(tv_text(strings, a));
  return ta == tv_text(strings, b);
}

// The index is the column's place in the data_columns list, counted from zero, and has to advance
// for skipped columns too.
bool selected(const Builder& b, int32_t index) {
  if (b.t->all_columns) return true;
  const OutputColumnMask& mask = b.d->view.interface_copy.column_mask;
  // Without a mask, or past its end, a column counts as selected: a mask of length 3 says nothing
  // about index 3, which is therefore kept.
  if (!mask.bytes || index >= mask.length) return true;
  return mask.bytes[index] != 0;
}

// pre_setup_col: the column's scopes and where its value lies.
Status pre_setup_col(Builder& b, ViewColumn* c, const ColumnRecord* data) {
  Object* own = nullptr;
  if (Status s = tv_new_scope(b.self, &own); s != 0) return s;
  const int32_t extra = data && data->scalars ? 1 : 0;
  // One slot for the column's own scope, one for the data column's scalars if it has them, then
  // the table's scopes. With scalars and two table scopes that makes four, in that order;
  // set_name_variables relies on slot 0 being the column's own.
  c->scopes = static_cast<Object**>(tv_alloc(b.self, int64_t{1 + extra + b.t->scope_count} * sizeof(Object*)));
  if (!c->scopes) {
    // The new scope is not yet held by any record at this point, so it has to be deleted here.
    host_delete(own);
    return st::out_of_memory;
  }
  c->scopes[0] = own;
  if (extra) c->scopes[1] = data->scalars;
  for (int32_t i = 0; i < b.t->scope_count; ++i) c->scopes[1 + extra + i] = b.t->scopes[i];
  c->scope_count = 1 + extra + b.t->scope_count;
  c->data_column = data;
  if (data) {
    c->value_offset = data->row_offset;
    c->value_width = data->width;
    c->value_type = data->type;
    // A name already taken from the definition's label stays; the data column's name just fills
    // the gap.
    if (!c->data_name) c->data_name = data->name;
  }
  return 0;
}

// Makes a record with its scopes but links it into neither the column list nor the display order;
// the caller does both. The out pointer stays null unless everything succeeded.
Status new_record(Builder& b, const NameListRecord* def, const ColumnRecord* data, ViewColumn** out) {
  *out = nullptr;
  // The table may ask for records larger than ViewColumn, and gets them; a smaller or unset size
  // is raised to sizeof(ViewColumn), so the fields written below always fit.
  const int64_t size = b.t->column_record_size > static_cast<int32_t>(sizeof(ViewColumn))
                           ? b.t->column_record_size
                           : static_cast<int64_t>(sizeof(ViewColumn));
  auto* c = static_cast<ViewColumn*>(tv_alloc(b.self, size));
  if (!c) return st::out_of_memory;
  std::memcpy(c->eye, kColumnEye, sizeof kColumnEye);
  c->table = b.t;
  c->position = -1;
  c->expression_slot = -1;
  c->format_handle = -1;
  // -1 stands for "not given" in widths, decimals and spacing. Zero cannot do that job, because
  // init_format accepts a width of 0 as a real value.
  c->width = c->decimals = c->format_width = c->format_decimals = -1;
  c->space_next = c->space_previous = -1;
  c->column_width = c->column_width_second = c->view_template_byte = -1;
  c->previous_number = expr_missing();
  if (def) {
    c->column_template = def->element;
    c->definition_name = def->name;
    // The record gets its own copy of the expression, which is why the failure path below can free
    // it without touching the definition.
    if (def->expression && failed(xowrcpyt(b.self->pool, def->expression, &c->expression))) return st::out_of_memory;
    // When all columns are shown, label and stack key are left out: the data name then comes from
    // the data column, and no column joins a stack through its key.
    if (!b.t->all_columns) {
      c->data_name = def->label;
      c->stack_key = def->second;
    }
  }
  if (Status s = pre_setup_col(b, c, data); s != 0) {
    xowrfret(c->expression);
    return s;
  }
  *out = c;
  return 0;
}

void append_column(ViewTable* t, ViewColumn* c) {
  // This list holds every record in creation order, hidden and stacked ones included. The display
  // order is a separate set of links, made by place().
  c->previous = t->columns_last;
  (t->columns_last ? t->columns_last->next : t->columns_first) = c;
  t->columns_last = c;
}

void insert_column_after(ViewTable* t, ViewColumn* after, ViewColumn* c) {
  c->previous = after;
  // Must read after->next before the last line overwrites it; when there is no follower, the new
  // record becomes the end of the list.
  c->next = after->next;
  (after->next ? after->next->previous : t->columns_last) = c;
  after->next = c;
}

// A record whose key an earlier record (data-driven) or the previous one
// (template-driven) has joins that record's stack; others head their own.
void place(Builder& b, ViewColumn* c, ViewColumn* stack_with) {
  // With plain_layout set, keys are ignored and each record gets a display place of its own.
  if (stack_with && !b.t->plain_layout) {
    tv_stack_append(tv_stack_head(stack_with), c);
    return;
  }
  tv_display_append(b.t, c);
}

ViewColumn* earlier_with_key(Builder& b, ViewColumn* c) {
  if (!c->stack_key) return nullptr;
  // The record is already in the list when this runs, so the walk stops at it; otherwise it would
  // match its own key. Keys A, B, A give the first record back for the third, although B lies
  // between them.
  for (ViewColumn* e = b.t->columns_first; e && e != c; e = e->next)
    if (same_name(b.strings, e->stack_key, c->stack_key)) return e;
  return nullptr;
}

// Definitions with an expression that no data column used become computed
// columns after the data columns.
Status computed_columns(Builder& b) {
  for (int32_t i = 0; i < definition_count(b.t); ++i) {
    const NameListRecord& def = definition(b.t, i);
    // A definition that served a data column is done, even if it has an expression: new_record
    // copied that expression into the data column's record.
    if (b.used_definitions[static_cast<size_t>(i)] || !def.expression) continue;
    ViewColumn* c = nullptr;
    if (Status s = new_record(b, &def, nullptr, &c); s != 0) return s;
    append_column(b.t, c);
    place(b, c, earlier_with_key(b, c));
  }
  return 0;
}

// A definition whose label is the column's name wins at once, wherever it stands in the list.
// Failing that, the first definition of kind column whose name is the column's template_name is
// taken, and generic is set. Used definitions are not skipped, so one generic definition can serve
// several data columns.
const NameListRecord* match_data_column(Builder& b, const ColumnRecord* col, bool* generic) {
  const NameListRecord* fallback = nullptr;
  for (int32_t i = 0; i < definition_count(b.t); ++i) {
    const NameListRecord& def = definition(b.t, i);
    // A definition of kind computed can claim a data column by label too, but not one that names a
    // template column.
    const bool plain = def.column_kind == colkind::none || (def.column_kind == colkind::computed && !col->template_name);
    if (plain && same_name(b.strings, def.label, col->name)) {
      b.used_definitions[static_cast<size_t>(i)] = 1;
      *generic = false;
      return &def;
    }
    if (def.column_kind == colkind::column && !fallback && same_name(b.strings, def.name, col->template_name))
      fallback = &def;
  }
  // The fallback points into the records array, so the pointer difference is its index.
  if (fallback) b.used_definitions[static_cast<size_t>(fallback - b.t->definitions->records)] = 1;
  *generic = fallback != nullptr;
  return fallback;
}

// Follows the order of the data columns, with the computed columns at the end.
Status data_driven(Builder& b) {
  int32_t index = 0;
  for (const ColumnRecord* col = b.t->data_columns; col; col = col->next, ++index) {
    if (!selected(b, index)) continue;
    bool generic = false;
    const NameListRecord* def = match_data_column(b, col, &generic);
    // A data column without a definition is left out, unless all columns are wanted; then it gets
    // a record with no template column, which tv_init_col shows with default attributes.
    if (!def && !b.t->all_columns) continue;
    ViewColumn* c = nullptr;
    if (Status s = new_record(b, def, col, &c); s != 0) return s;
    c->generic = generic ? 1 : 0;
    append_column(b.t, c);
    place(b, c, earlier_with_key(b, c));
  }
  return computed_columns(b);
}

// The first selected data column not used yet that a definition applies to.
int32_t find_data_column(Builder& b, const NameListRecord& def, const ColumnRecord** found) {
  // Returns the column's index for marking it used, or -1 with found left untouched. The rule for
  // computed definitions is the same as in match_data_column.
  int32_t index = 0;
  for (const ColumnRecord* col = b.t->data_columns; col; col = col->next, ++index) {
    if (b.used_columns[static_cast<size_t>(index)] || !selected(b, index)) continue;
    if (def.column_kind == colkind::computed && col->template_name) continue;
    if (same_name(b.strings, def.label, col->name)) {
      *found = col;
      return index;
    }
  }
  return -1;
}

// The generic records waiting at the end of the walk take every unused data
// column that names their template column: the first fills the record, the
// others get new records right after it.
Status fill_generics(Builder& b, const std::vector<ViewColumn*>& waiting) {
  for (ViewColumn* g : waiting) {
    ViewColumn* last = g;
    bool filled = false;
    int32_t index = 0;
    for (const ColumnRecord* col = b.t->data_columns; col; col = col->next, ++index) {
      // The used marks are shared by all waiting records, so a data column goes to the first
      // generic that names it and no later one takes it again.
      if (b.used_columns[static_cast<size_t>(index)] || !selected(b, index)) continue;
      if (!same_name(b.strings, col->template_name, g->definition_name)) continue;
      b.used_columns[static_cast<size_t>(index)] = 1;
      // The waiting record was made without a data column, so the value fields that pre_setup_col
      // would have set are filled in here. If no column matches, data_column stays null, and
      // tv_init_col drops the record unless it has an expression.
      if (!filled) {
        filled = true;
        g->data_column = col;
        g->value_offset = col->row_offset;
        g->value_width = col->width;
        g->value_type = col->type;
        if (!g->data_name) g->data_name = col->name;
        continue;
      }
      ViewColumn* c = nullptr;
      NameListRecord like{};
      like.element = g->column_template;
      like.name = g->definition_name;
      like.expression = g->expression;
      like.second = g->stack_key;
      if (Status s = new_record(b, &like, col, &c); s != 0) return s;
      c->generic = 1;
      insert_column_after(b.t, last, c);
      // If the generic sits in a stack, the new record goes to the end of that stack; otherwise it
      // follows the last one made. For data columns X, Y and Z outside a stack, the display order
      // becomes X, Y, Z in the generic's place.
      if (g->stack_previous || g->stack_next) tv_stack_append(tv_stack_head(g), c);
      else tv_display_insert_after(b.t, last, c);
      last = c;
    }
  }
  return 0;
}

Status template_driven(Builder& b) {
  // Generics wait until the walk is over, so that definitions naming a data column by label get
  // their pick first, even when they come later in the template.
  std::vector<ViewColumn*> waiting;
  ViewColumn* previous = nullptr;
  for (int32_t i = 0; i < definition_count(b.t); ++i) {
    const NameListRecord& def = definition(b.t, i);
    const ColumnRecord* col = nullptr;
    if (def.column_kind != colkind::column) {
      const int32_t index = find_data_column(b, def, &col);
      if (index >= 0) b.used_columns[static_cast<size_t>(index)] = 1;
      else if (!def.expression) continue;
    }
    ViewColumn* c = nullptr;
    if (Status s = new_record(b, &def, col, &c); s != 0) return s;
    if (def.column_kind == colkind::column) {
      c->generic = 1;
      waiting.push_back(c);
    }
    append_column(b.t, c);
    // Compared with the previous record alone, so keys A, A, B, A give three stacks: two columns,
    // one and one. The data-driven walk would make two stacks of the same keys.
    const bool joins = previous && c->stack_key && same_name(b.strings, previous->stack_key, c->stack_key);
    place(b, c, joins ? previous : nullptr);
    previous = c;
  }
  return fill_generics(b, waiting);
}
}  // namespace

Status tv_build_columns(Object* view, TableViewData* d) {
  ViewTable* t = &d->table;
  if (!t->definitions || t->definitions->record_count <= 0 || !t->definitions->records) return 0;
  Builder b{view, d, t, d->view.interface_copy.string_manager, {}, {}};
  // Both lists are indexed without a bounds check, so data_column_count has to cover the whole
  // data_columns list.
  b.used_columns.assign(static_cast<size_t>(t->data_column_count), 0);
  b.used_definitions.assign(static_cast<size_t>(t->definitions->record_count), 0);
  // Showing all columns forces the data-driven walk, whatever the data_order flag says.
  Status s = t->all_columns || flag_bit(t->flags, tablebit::data_order) ? data_driven(b) : template_driven(b);
  // Runs after a failure as well, so the records already placed have proper positions instead of
  // the -1 they were inserted with.
  tv_number_positions(t);
  return s;
}

// ---- Stacks chained by the template (608) ----

namespace {
// The columns of one chain of keys, in the chain's order.
std::vector<ViewColumn*> chain_columns(ViewTable* t, Object* strings, const std::vector<StringHandle>& keys) {
  // Ordered by key first and by the column list within a key: keys B, A put all columns of B ahead
  // of those of A.
  std::vector<ViewColumn*> columns;
  for (StringHandle key : keys)
    for (ViewColumn* c = t->columns_first; c; c = c->next)
      if (!c->dropped && same_name(strings, c->stack_key, key)) columns.push_back(c);
  return columns;
}

// Relinks the columns into one stack headed by the first, which takes the
// place of the earliest of their heads.
void restack(ViewTable* t, const std::vector<ViewColumn*>& columns) {
  // Finds the last head in front of the first stack that holds one of the columns. That stack has
  // none of them, so it is still in place after they are all unplaced; null means the new stack
  // goes to the front.
  ViewColumn* before = nullptr;
  for (ViewColumn* h = t->visible_first; h; h = h->display_next) {
    bool ours = false;
    for (ViewColumn* m = h; m && !ours; m = m->stack_next)
      for (ViewColumn* c : columns) ours = ours || c == m;
    if (ours) break;
    before = h;
  }
  // Every column must be out of its old links before any is put back, since appending follows
  // stack_next to the end of the stack. Other members of an old stack stay behind, headed by the
  // next in line.
  for (ViewColumn* c : columns) tv_unplace(t, c);
  tv_display_insert_after(t, before, columns[0]);
  for (size_t i = 1; i < columns.size(); ++i) tv_stack_append(columns[0], columns[i]);
}
}  // namespace

void tv_chain_stacks(ViewTable* t) {
  const TableNameList* chains = t->stack_chains;
  if (!chains || chains->record_count <= 0 || !chains->records) return;
  Object* strings = table_view_data(t->self)->view.interface_copy.string_manager;
  // Takes runs of records in which each second key is the next record's name. The pairs (A,B),
  // (B,C), (D,E) make two chains, A B C and D E; i then jumps to the first record after the run.
  for (int32_t i = 0; i < chains->record_count;) {
    std::vector<StringHandle> keys{chains->records[i].name, chains->records[i].second};
    int32_t j = i + 1;
    for (; j < chains->record_count && same_name(strings, chains->records[j - 1].second, chains->records[j].name); ++j)
      keys.push_back(chains->records[j].second);
    const std::vector<ViewColumn*> columns = chain_columns(t, strings, keys);
    // A single column has nothing to join, and an empty list has no first column to insert.
    if (columns.size() > 1) restack(t, columns);
    i = j;
  }
  tv_number_positions(t);
}

// ---- BEST formats ----

namespace {
bool same_word(std::string_view a, const char* b) {
  return wzsteqn(a.data(), size32(a.size()), b, wzstlen(b)) == 1;
}

// Turns the strategy name into its code and settles which decimals are sent. MAX_ABS and MAX
// discard the given decimals; MIN_MAX has two codes, chosen by whether decimals were given. An
// unknown name returns -1, and the caller then keeps the strategy the column has.
int32_t strategy_of(std::string_view name, int32_t decimals, int32_t* sent_decimals) {
  *sent_decimals = decimals;
  if (same_word(name, "MAX_ABS")) return *sent_decimals = -1, beststrategy::max_abs;
  if (same_word(name, "MAX")) return *sent_decimals = -1, beststrategy::max;
  if (same_word(name, "MIN_MAX")) return decimals == -1 ? beststrategy::min_max : beststrategy::min_max_decimals;
  if (same_word(name, "COMPROMISE")) return beststrategy::compromise;
  return -1;  // unchanged
}

Status best_for_column(Object* data, ViewTable* t, ViewColumn* c, Object* strings) {
  AttributeItem items[] = {item_of(attr::best_strategy, ty::handle), item_of(attr::col_width, ty::i32),
                           item_of(attr::decimals, ty::i32)};
  Status s = tv_export(c->column_template, c->scopes, c->scope_count, c->flags, items);
  if (failed(s)) return s;
  const StringHandle name = items[0].status == 0 ? static_cast<StringHandle>(items[0].v.ptr) : nullptr;
  const int32_t width = items[1].status == 0 ? items[1].v.i32 : kDefaultBestWidth;
  const int32_t decimals = items[2].status == 0 ? items[2].v.i32 : -1;
  // Without a strategy name nothing is sent, not even a width the template gives.
  if (!name) return 0;
  int32_t sent_decimals = decimals;
  // The strategy name is looked at for number columns alone; a column of another type still sends
  // its width, with strategy none.
  if (c->value_type == coltype::number) {
    const std::string text(tv_text(strings, name));
    const int32_t chosen = strategy_of(text, decimals, &sent_decimals);
    if (chosen >= 0) c->best_strategy = chosen;
  } else {
    c->best_strategy = beststrategy::none;
  }
  const bool defer = flag_bit(c->flags, colbit::defer_format) || flag_bit(t->flags, tablebit::defer_format);
  // A deferred column whose data column has a best_method keeps strategy none and sends nothing;
  // init_format may still put the data column's width first, through the defer_format flag.
  if (defer && c->data_column->best_method) {
    c->best_strategy = beststrategy::none;
    return 0;
  }
  const AttributeItem number = item_i32(attr::column_number, c->data_column->number);
  s = send(data, sel::set_col, number, item_i32(attr::col_width, width),
           item_i32(attr::best_formats, c->best_strategy));
  if (failed(s)) return s;
  // For MAX_ABS and MAX the decimals go out even as -1. For the others they go out when given:
  // COMPROMISE with 2 sends 2, COMPROMISE without decimals sends nothing more.
  if (sent_decimals != -1 || c->best_strategy == beststrategy::max_abs || c->best_strategy == beststrategy::max)
    s = send(data, sel::set_col, number, item_i32(attr::decimals, sent_decimals));
  return s;
}
}  // namespace

Status tv_setup_vbest(Object*, TableViewData* d) {
  ViewTable* t = &d->table;
  const OutputInterface& out = d->view.interface_copy;
  for (ViewColumn* c = t->columns_first; c; c = c->next) {
    // best_for_column uses the template and the data column without checking them, and columns
    // with an expression are passed over. It has to run before init_format, which reads
    // best_strategy to decide whose width wins.
    if (!c->column_template || !c->data_column || c->expression || c->second_expression) continue;
    if (Status s = best_for_column(out.data, t, c, out.string_manager); failed(s)) return s;
  }
  return 0;
}
