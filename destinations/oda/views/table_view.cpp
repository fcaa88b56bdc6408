// YOL.TABLE_VIEW, the root of every table view: binds a table template to the
// columns of the output's data object in two set-up passes (the first when the
// view is modelled, the second when the first rows arrive and the scalars the
// template refers to are known), then fills every cell of every row and hands
// the row to the concrete class's `format_row`, found once.
#include "destinations/oda/include/table_view.h"

#include <cstring>

#include "destinations/oda/quvoda.h"
#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kTableEye[4] = {'Y', 'o', 'S', 't'};
constexpr int32_t kScopeKind = 7;
constexpr int32_t kScopeSize = 10;
constexpr int32_t kResultSize = static_cast<int32_t>(sizeof(ExprResult));
constexpr int32_t kResolvedTextMax = 1024;

// The routine a selector reaches from a class, and the class that bound it.
Callable* find_routine(ClassRecord* cls, int32_t selector, ClassRecord** context) {
  // The search runs from the object's class up through its parents, so the nearest binding wins.
  // Entries without a callable, such as this class's own declared format_row, are passed over, and
  // the result is null when no class supplies code. The context handed back belongs to the entry
  // found, so the routine later runs as a method of the class that bound it.
  for (ClassRecord* c = cls; c; c = c->parent)
    for (MethodEntry* e = c->buckets[selector & c->hash_mask]; e; e = e->next)
      if (e->selector == selector && e->callable) {
        *context = e->context;
        return e->callable;
      }
  return nullptr;
}

// Row length, column list and column count of the data object.
Status read_data_layout(Object* data, ViewTable* t) {
  AttributeItem items[3] = {item_of(attr::row_length, ty::i32), item_of(attr::first_column, ty::v64),
                            item_of(attr::column_count, ty::i32)};
  Status s = send(data, sel::get_attrs, items);
  if (failed(s)) return s;
  t->row_length = items[0].v.i32;
  t->data_columns = static_cast<ColumnRecord*>(items[1].v.ptr);
  t->data_column_count = items[2].v.i32;
  return 0;
}

// The table's scope list: its own variables, then the interface's scopes.
Status make_table_scopes(Object* self, TableViewData* d) {
  ViewTable* t = &d->table;
  const OutputInterface& out = d->view.interface_copy;
  // A null scope list or a count of zero or less both mean that the interface gives no scopes.
  const int32_t given = out.scopes && out.scope_count > 0 ? out.scope_count : 0;
  // The table's own scope sits at index 0 and the borrowed ones follow: two given scopes make a
  // list of three. Other code relies on this, since table_delete deletes index 0 alone and leaves
  // the others to their owner.
  t->scopes = static_cast<Object**>(tv_alloc(self, static_cast<int64_t>(given + 1) * sizeof(Object*)));
  if (!t->scopes) return st::out_of_memory;
  if (Status s = tv_new_scope(self, &t->scopes[0]); failed(s)) return s;
  for (int32_t i = 0; i < given; ++i) t->scopes[i + 1] = out.scopes[i];
  t->scope_count = given + 1;
  return 0;
}

// An attribute carries its own status beside that of the whole export, so one the template could
// not supply becomes null instead of whatever its value field holds.
StringHandle handle_of(const AttributeItem& it) {
  return it.status == 0 ? static_cast<StringHandle>(it.v.ptr) : nullptr;
}
void* pointer_of(const AttributeItem& it) { return it.status == 0 ? it.v.ptr : nullptr; }

// Answers are picked up by position, so the order of the requests and the indexes below must
// change together. The export as a whole can succeed while single attributes fail; those end up
// null through handle_of and pointer_of.
Status fetch_table_attributes(ViewTable* t, Object* templ) {
  AttributeItem items[] = {
      item_of(attr::name, ty::handle),           item_of(attr::label, ty::handle),
      item_of(attr::style, ty::handle),          item_of(attr::first_list_attr, ty::pointer),
      item_of(attr::column_definitions, ty::pointer), item_of(attr::stack_chains, ty::pointer),
      item_of(attr::header_lines, ty::pointer),  item_of(attr::footer_lines, ty::pointer),
      item_of(attr::control_column, ty::handle), item_of(attr::second_list_attr, ty::pointer),
      item_of(attr::row_definitions, ty::pointer), item_of(attr::cell_definitions, ty::pointer),
      item_of(attr::style_object, ty::object),
  };
  Status s = tv_export(templ, t->scopes, t->scope_count, t->flags, items);
  if (failed(s)) return s;
  t->name = handle_of(items[0]);
  t->label = handle_of(items[1]);
  t->style_name = handle_of(items[2]);
  t->translations = static_cast<ConditionalList>(pointer_of(items[3]));
  t->definitions = static_cast<const TableNameList*>(pointer_of(items[4]));
  t->stack_chains = static_cast<const TableNameList*>(pointer_of(items[5]));
  t->header_list = static_cast<const TableNameList*>(pointer_of(items[6]));
  t->footer_list = static_cast<const TableNameList*>(pointer_of(items[7]));
  t->control_name = handle_of(items[8]);
  t->cell_styles = static_cast<ConditionalList>(pointer_of(items[9]));
  t->row_list = static_cast<const TableNameList*>(pointer_of(items[10]));
  t->cell_list = static_cast<const TableNameList*>(pointer_of(items[11]));
  t->style_object = items[12].status == 0 ? items[12].v.obj : nullptr;
  // These two bits can be read only after tv_export, which is handed t->flags to fill.
  t->justify_all = flag_bit(t->flags, tablebit::justify_all) ? 1 : 0;
  t->dup_cascade = flag_bit(t->flags, tablebit::dup_cascade) ? 1 : 0;
  return 0;
}

// Runs while setup_state is 0. The parent's set-up goes first, and the state moves to -1 only once
// it has succeeded, so a failure there leaves the view ready for another first pass. State -1 is
// what makes table_process_data ask for the second pass when rows arrive.
Status first_pass(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  TableViewData* d) {
  ViewTable* t = &d->table;
  const OutputInterface& out = d->view.interface_copy;
  Status s = send_to(self, context->parent, selector, std::span<AttributeItem>(items, count > 0 ? count : 0));
  if (failed(s)) return s;
  t->setup_state = -1;
  std::memcpy(t->eye, kTableEye, sizeof kTableEye);
  t->self = self;
  // The lookup starts at the object's real class, not at the context, so it finds the concrete
  // class's routine. Doing it once spares a method search for each row.
  t->row_routine = find_routine(self->cls, sel::format_row, &t->row_context);
  if ((s = make_table_scopes(self, d)) != 0) return s;
  if ((s = fetch_table_attributes(t, out.templ)) != 0) return s;
  // Conditional lists may refer to row and value variables, so their presence turns on the per-row
  // variable settings in tv_process_cells. Without lists or column expressions that work is
  // skipped for every cell.
  if (t->translations || t->cell_styles) t->expressions_ready = 1;
  // The template's label wins and the interface's is the fallback. This has to be settled before
  // _label_ is stored in the table's scope just below.
  if (!t->label) t->label = out.label;
  s = tv_set_text_variable(t->scopes[0], out.string_manager, "_label_", t->label);
  if (failed(s)) return s;
  t->style = static_cast<Object*>(out.destination_word);
  if (t->style) {
    // A template that names no style gets the element called "Table". With no style object at all,
    // table_style is left alone and cells later skip their style choice.
    t->table_style = t->style_name ? yolv::yolgstl(t->style, out.string_manager, t->style_name, nullptr, 0)
                                   : yolv::yolgstl(t->style, out.string_manager, nullptr, "Table", 5);
  }
  if ((s = tv_build_columns(self, d)) != 0) return s;
  // A table without columns is reported but does not fail; table_process_data then steps over its
  // rows without formatting them.
  if (!t->columns_first) {
    xpmlog(tvmsg::table, tvmsg::no_columns, {std::string(tv_text(out.string_manager, t->name))});
    return 0;
  }
  return tv_setup_vbest(self, d);
}

// A one-character data column named by the template's 600 marks the rows.
void find_control_column(ViewTable* t, Object* strings) {
  if (!t->control_name) return;
  // Names are compared as string handles, not as text. The search ends at the first column of that
  // name: one of the wrong type or width is logged and control_column is not set, and no later
  // column is tried.
  for (const ColumnRecord* c = t->data_columns; c; c = c->next) {
    if (c->name != t->control_name) continue;
    if (c->type == coltype::byte || (c->type == coltype::counted && c->width == 1)) t->control_column = c;
    else xpmlog(tvmsg::table, tvmsg::control_width, {std::string(tv_text(strings, t->control_name))});
    return;
  }
}

// Puts every variable an expression may name into the column's own scope before
// tv_resolve_expression looks for it. The position is already final; row and value start at 0 and
// are replaced row by row by set_row_variables and set_value_variables. After the first failure
// the remaining names are not tried, and that status is returned.
Status set_column_variables(ViewColumn* c, Object* strings) {
  Object* scope = c->scopes ? c->scopes[0] : nullptr;
  if (!scope) return 0;
  Status s = 0;
  for (const char* name : {"_col_", "_column_"})
    if (!failed(s)) s = tv_set_variable(scope, strings, name, item_i32(attr::dynamic, c->position));
  for (const char* name : {"_row_", "_v_", "_val_", "_value_"})
    if (!failed(s)) s = tv_set_variable(scope, strings, name, item_i32(attr::dynamic, 0));
  for (const char* name : {"_label_", "_dataname_"})
    if (!failed(s)) s = tv_set_text_variable(scope, strings, name, nullptr);
  return s;
}

// Dropped columns with nothing to show leave the column order for good.
void unlink_empty_dropped(ViewTable* t) {
  for (ViewColumn* c = t->columns_first; c;) {
    // Read before the unlinking, which clears c->next.
    ViewColumn* next = c->next;
    // A dropped column that still has a data column stays in the chain, and the cell code passes
    // over it by its dropped flag.
    if (c->dropped && !c->expression && !c->data_column) {
      (c->previous ? c->previous->next : t->columns_first) = c->next;
      (c->next ? c->next->previous : t->columns_last) = c->previous;
      c->next = c->previous = nullptr;
    }
    c = next;
  }
}

Status allocate_results(Object* self, ViewTable* t) {
  int32_t n = 0;
  // Columns with an expression get consecutive slots and the others get -1. With expressions on
  // the first and third of three columns the slots are 0, -1 and 1, and two results are allocated.
  for (ViewColumn* c = t->columns_first; c; c = c->next)
    c->expression_slot = c->expression || c->second_expression ? n++ : -1;
  t->expression_count = n;
  // Without expressions there is no result array, and table_process_data skips the cache reset on
  // the same count.
  if (n == 0) return 0;
  t->expression_results = static_cast<ExprResult*>(tv_alloc(self, int64_t{n} * kResultSize));
  return t->expression_results ? 0 : st::out_of_memory;
}

// Binds the template to real data once the first rows are at hand. Its steps build on each other:
// stacks are chained before columns are initialised, merges and spanning lines work on the full
// column chain, and only then are empty dropped columns taken out and result slots numbered.
Status second_pass(Object* self, TableViewData* d) {
  ViewTable* t = &d->table;
  const OutputInterface& out = d->view.interface_copy;
  // Set before any step can fail, so set-up is not run a second time on half-built columns; a
  // later set-up message returns 0.
  t->setup_state = 1;
  AttributeItem items[] = {item_of(attr::stack_chains, ty::pointer), item_of(attr::control_column, ty::handle)};
  // Both attributes were fetched in the first pass too, but their values may depend on scalars
  // that were not known then.
  Status s = tv_export(out.templ, t->scopes, t->scope_count, nullptr, items);
  if (failed(s)) return s;
  t->stack_chains = static_cast<const TableNameList*>(pointer_of(items[0]));
  t->control_name = handle_of(items[1]);
  if (t->stack_chains && !t->plain_layout && !t->no_stacking) tv_chain_stacks(t);
  find_control_column(t, out.string_manager);
  for (ViewColumn* c = t->columns_first; c; c = c->next) {
    // Must come before the expression is resolved, as the resolver looks names up in this scope.
    if ((s = set_column_variables(c, out.string_manager)) != 0) return s;
    if (c->expression && !c->expression_resolved && !c->dropped) {
      t->expressions_ready = 1;
      // A name the column cannot use drops the column and the set-up goes
      // on; memory running out ends the set-up.
      if (Status r = tv_resolve_expression(d, c); failed(r)) {
        if (r == st::out_of_memory) return r;
        xprrlog(0, r);
        // Goes past tv_init_col as well, so a column whose expression failed is not initialised.
        continue;
      }
    }
    if ((s = tv_init_col(self, d, c, -1)) != 0) return s;
  }
  // Runs after the loop, when each remaining column has been through tv_init_col.
  if (t->merge_count) tv_merge_columns(self, d);
  if ((s = tv_spanning_lines(self, d)) != 0) return s;
  unlink_empty_dropped(t);
  // Numbering comes last because dropping a column frees its expressions; numbered earlier, such a
  // column would still hold a slot.
  return allocate_results(self, t);
}

// One selector serves both passes, and setup_state picks between them: 0 runs the first, -1 the
// second, and 1 means that nothing is left to do.
Status table_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  TableViewData* d = table_view_data(self);
  ViewTable* t = &d->table;
  const OutputInterface& out = d->view.interface_copy;
  if (!out.data) return 0;
  // Read on every set-up message, ahead of the state check, so row length and columns are
  // refreshed even for a view that is already bound.
  if (Status s = read_data_layout(out.data, t); failed(s)) return s;
  // Without a template or without data columns the state does not move, so a later set-up message
  // can still start the work.
  if (t->setup_state == 1 || !out.templ || t->data_column_count <= 0 || !t->data_columns) return 0;
  t->row_number = 1;
  if (t->setup_state == 0) return first_pass(self, context, selector, count, items, d);
  return second_pass(self, d);
}

Status call_format_row(Object* self, ViewTable* t) {
  // A class that supplies no format_row is not an error; its rows are counted as taken.
  if (!t->row_routine) return 0;
  return t->row_routine->code(self, t->row_context, sel::format_row, 0, nullptr, t->row_routine);
}

// Takes a block of rows: items[0] holds the address of the first row, items[1] the number offered,
// and items[3] is filled with the number taken. Fewer than four items are refused before anything
// is touched.
Status table_process_data(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  TableViewData* d = table_view_data(self);
  ViewTable* t = &d->table;
  if (count < 4) return st::bad_item;
  Status s = 0;
  // The view has been modelled but not bound, so the message to itself leads back to table_setup
  // and the second pass.
  if (t->setup_state == -1) {
    s = send(self, sel::setup);
    if (failed(s)) {
      // The view deletes itself when binding fails, so the trace must let go of it first and
      // nothing after the delete may touch self, d or t.
      trace.cancel();
      send(self, sel::delete_);
      return s;
    }
  }
  const int32_t offered = item_int(items[1]);
  if (d->refused) {
    // Answering the full count makes the rows look consumed, which keeps the sender from stopping
    // on this view.
    items[3] = item_i32(0, offered);
    return 0;
  }
  int32_t done = 0;
  t->current_row = static_cast<uint8_t*>(items[0].v.ptr);
  // A null row address ends the loop at once with no rows taken.
  for (; done < offered && t->current_row; ++done) {
    if (t->columns_first) {
      tv_process_cells(d);
      // Counted up before format_row runs: the cells of the first row see row number 1, while the
      // concrete class already finds 2 in row_number.
      ++t->row_number;
      // A status that is not zero but not a failure either lets the loop go on. On a failure the
      // break comes before done is raised, so if the fourth of ten rows fails, done is 3.
      if ((s = call_format_row(self, t)) != 0 && failed(s)) break;
      // Cell texts may point into expression results, so the cache is emptied only after the row
      // has been formatted.
      if (t->expression_count) tv_reset_cache(t);
    }
    t->current_row += t->row_length;
  }
  if (status_is(s, st::reported)) {
    // A destination that failed (and said so) takes no more rows; the data
    // goes on to the other destinations, and the server drops this one at
    // its next call. Any other failure stops the data.
    d->refused = 1;
    items[3] = item_i32(0, offered);
    return 0;
  }
  items[3] = item_i32(0, done);
  // A warning left over from the last row is turned into 0; only failures reach the caller.
  return failed(s) ? s : 0;
}

// Frees what a column owns apart from its record. Scope 0 is the column's own and is deleted; the
// other scopes are left alone.
void free_column(Object* self, ViewColumn* c) {
  for (ConditionalList* l : {&c->translations, &c->table_translations, &c->cell_styles, &c->table_cell_styles})
    yolv::yoldelf(l, self->pool);
  xowrfret(c->expression);
  xowrfret(c->second_expression);
  // A dropped column that kept its data column can be met twice by table_delete, in the column
  // chain and in the dropped list. Clearing the pointers here, and the scope below, keeps the
  // second visit from freeing them again.
  c->expression = c->second_expression = nullptr;
  if (c->scopes && c->scopes[0]) host_delete(c->scopes[0]);
  if (c->scopes) c->scopes[0] = nullptr;
}

Status table_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ViewTable* t = &table_view_data(self)->table;
  Status s = 0;
  if (t->scopes && t->scopes[0]) {
    s = host_delete(t->scopes[0]);
    t->scopes[0] = nullptr;
  }
  if (!failed(s)) {
    // Both lists must be walked, since columns taken out by unlink_empty_dropped can be reached
    // only through the dropped list.
    for (ViewColumn* c = t->columns_first; c; c = c->next) free_column(self, c);
    for (ViewColumn* c = t->dropped; c; c = c->dropped_next) free_column(self, c);
  }
  trace.exit();  // the object is gone after the root delete
  return call_fixed(self, context->parent, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::setup, table_setup, Bind::instance},
    {sel::process_data, table_process_data, Bind::instance},
    {sel::format_row, nullptr, Bind::declared},
    {sel::delete_, table_delete, Bind::instance},
};
const char* const kModules[] = {"QUVODA  "};
}  // namespace

// ---- Shared helpers ----

Status tv_export(Object* element, Object** scopes, int32_t scope_count, uint8_t* flags,
                 std::span<AttributeItem> requests) {
  // With no element the requests stay as the caller built them and the call succeeds.
  if (!element) return 0;
  constexpr size_t kMaxRequests = 40;
  // The array below has a fixed size, so this limit is what keeps the copy within it; the largest
  // request in table_set-up code here asks for 13 attributes.
  YOL_ASSERT(requests.size() <= kMaxRequests);
  AttributeItem items[kMaxRequests + 2];
  // Two leading items carry the call's own arguments, the scope list with its count and the
  // address for the flags; the caller's requests follow from index 2.
  items[0] = item_of(attr::positional, 26);
  items[0].v.counted.len = static_cast<uint16_t>(scopes ? scope_count : 0);
  items[0].p.ptr = scopes;
  items[1] = item_ptr(attr::positional, flags);
  std::memcpy(items + 2, requests.data(), requests.size() * sizeof(AttributeItem));
  Status s = send(element, sel::export_interface, std::span<AttributeItem>(items, requests.size() + 2));
  // Copied back whatever the status, so the caller can read the status of each attribute.
  std::memcpy(requests.data(), items + 2, requests.size() * sizeof(AttributeItem));
  return s;
}

Status tv_new_scope(Object* view, Object** out) {
  *out = nullptr;
  // The scope is placed in the view's own pool.
  const AttributeItem placement = item_ptr(attr::pool, view->pool);
  const AttributeItem extra[3] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, kScopeKind),
                                  item_i32(attr::collection_size, kScopeSize)};
  Status s = host_new_inst("Collection", "AssociativeArray", out, &placement, 3, extra);
  if (failed(s)) return s;
  // Creation that reports success but yields no object is treated as memory running out, so a
  // caller that gets 0 can use *out without checking it.
  return *out ? 0 : st::out_of_memory;
}

Status tv_set_variable(Object* scope, Object* strings, std::string_view name, AttributeItem value) {
  // A null scope counts as done, so callers need not test for columns without one.
  if (!scope) return 0;
  AttributeItem key = item_of(attr::positional, ty::handle);
  key.v.ptr = yolv::yolstxt(strings, name.data(), size32(name.size()));
  if (!key.v.ptr) return st::out_of_memory;
  // The id is overwritten, so a value built for another purpose can be passed as it is.
  value.id = attr::dynamic;
  return send(scope, sel::add, key, value);
}

// Does the work of tv_set_variable for the names that change with each row. The key handle is kept
// in the view after its first use, so the string manager is asked once per name, not once per
// cell. kNames has to stay in the order of RowVariable, since the enumerator indexes both arrays.
Status tv_set_row_variable(TableViewData* d, Object* scope, RowVariable which, AttributeItem value) {
  static constexpr const char* kNames[] = {"_row_", "_col_", "_column_", "_v_", "_val_", "_value_"};
  if (!scope) return 0;
  StringHandle& key = d->row_variables[static_cast<int>(which)];
  if (!key) key = yolv::yolstxt(d->view.interface_copy.string_manager, kNames[static_cast<int>(which)], -1);
  if (!key) return st::out_of_memory;
  AttributeItem name = item_of(attr::positional, ty::handle);
  name.v.ptr = key;
  value.id = attr::dynamic;
  return send(scope, sel::add, name, value);
}

// A null text still adds the name, with a null handle as its value, so an expression that refers
// to it finds a variable.
Status tv_set_text_variable(Object* scope, Object* strings, std::string_view name, StringHandle text) {
  AttributeItem value = item_of(attr::dynamic, ty::handle);
  value.v.ptr = text;
  return tv_set_variable(scope, strings, name, value);
}

std::string_view tv_text(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  // A null handle, a failed lookup and an empty string all give an empty view, so the result can
  // go straight into a std::string. Otherwise the view points at the characters yolgstr answered;
  // it is not a copy.
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return {text, static_cast<size_t>(length)};
}

void* tv_alloc(Object* view, int64_t size) { return pool_alloc(view->pool, size); }

// Resolves a string against the scopes in two steps: into a buffer on the stack first, then into
// pool memory of exactly the resulting length. An absent or empty string gives a null text, length
// 0 and success.
Status tv_resolve_text(Object* view, StringHandle handle, Object** scopes, int32_t scope_count, char** text,
                       int32_t* length) {
  *text = nullptr;
  *length = 0;
  if (!handle) return 0;
  TableViewData* d = table_view_data(view);
  Object* strings = d->view.interface_copy.string_manager;
  char buffer[kResolvedTextMax];
  AttributeItem objects = item_of(attr::objects, 26);
  objects.v.counted.len = static_cast<uint16_t>(scopes ? scope_count : 0);
  objects.p.ptr = scopes;
  AttributeItem at = item_of(attr::string_handle, ty::handle);
  at.v.ptr = handle;
  AttributeItem out = item_of(attr::buffer, ty::text);
  // The capacity tells the string manager how much room there is, so it must stay tied to the size
  // of the buffer.
  out.v.counted.cap = sizeof buffer;
  out.p.text = buffer;
  Status s = send(strings, sel::get_string, objects, at, out);
  if (failed(s)) return s;
  const int32_t n = out.p.text ? out.v.counted.len : 0;
  if (n <= 0) return 0;
  *text = static_cast<char*>(tv_alloc(view, n));
  if (!*text) return st::out_of_memory;
  // No terminating NUL is added, so the text can only be used together with its length.
  std::memcpy(*text, out.p.text, static_cast<size_t>(n));
  *length = n;
  return 0;
}

int32_t tv_style_flag(Object* style_object) {
  if (!style_object) return 0;
  AttributeItem it = item_of(attr::value_styled, ty::i32);
  // A failed request and an attribute that is not set both count as 0, which choose_cell_style
  // takes to mean that the style does not depend on the value.
  if (failed(send(style_object, sel::get_attrs, it)) || it.status != 0) return 0;
  return it.v.i32;
}

uint32_t tv_options(Object* view) {
  const uint32_t* options = table_view_data(view)->view.base.options;
  // Absent options read as no option set.
  return options ? *options : 0;
}

void tv_drop_column(ViewTable* t, ViewColumn* c) {
  // The early return keeps the dropped list sound: pushing a column twice would link it to itself,
  // and table_delete would never reach the end.
  if (c->dropped) return;
  c->dropped = 1;
  // Pushed at the head of the list. The column stays in the table's main chain for now, and its
  // conditional lists are freed only when the view is deleted.
  c->dropped_next = t->dropped;
  t->dropped = c;
  xowrfret(c->expression);
  c->expression = nullptr;
  xowrfret(c->second_expression);
  c->second_expression = nullptr;
  if (c->scopes && c->scopes[0]) {
    // Scope 0 belongs to the column and goes with it; clearing the entry tells
    // set_column_variables and free_column that it is gone.
    host_delete(c->scopes[0]);
    c->scopes[0] = nullptr;
  }
  tv_unplace(t, c);
}

Status yoltblv(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "TABLE_VIEW", "YOL.VIEW", kModules, {}, static_cast<int32_t>(sizeof(TableViewData)), 1},
                     kMethods);
}
