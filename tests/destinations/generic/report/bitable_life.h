// One report-model table for the failure loops of GENDOC.BITABLE_VIEW and
// HTML.BITABLE_VIEW: a whole table with notes (one with model content) from
// new, through its rows and its page, to delete, built from scratch on each
// attempt.
#pragma once
#include <algorithm>

#include "destinations/generic/report/bitable_view_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

namespace testing_support {
// Takes one table through its whole life, so that an allocation refused on the way shows up as a
// status or as an incomplete page. LoopEnv holds what the table needs from outside: classes,
// stored names, the report client and a table element with three notes. table_life builds the
// data, dimensions, template, document and adapter afresh, gives the view its model before the
// first row, puts two rows and ends the data. Made deletes those objects on whichever path the
// function leaves. The verdict comes from the shared bitable_events trace, cleared on entry, and
// from the model's frame and misuse counts.
inline namespace bitable_life_fixture {

struct LoopEnv : SessionEnv {
  LoopEnv() {
    host_register_module("quvyolbi", quvyolbi);
    host_register_module("quvoda", quvoda);
    host_register_module("quvmrk", quvmrk);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    // The texts the view and the table name, in the string store before the
    // loop: the store keeps what it is given.
    for (const char* t : {"transpose", "NUM_LEVELS", "cls", "v", "v_style", "GIXSHandle", "panel", "just", "vJust",
                          "Sex", "N", "Mean", "n/a", "Box"})
      yolstxt(strings, t, -1);
    pool = wmrpc(0, 1024, 0, session->context);
    // world() is shared by the cell-view doubles, so it starts from a blank value here and then
    // gets the string manager again; the other order would wipe strings.
    world() = World{};
    world().strings = strings;
    add_report_classes();
    add_bitable_classes();
    // Published so that bitable_value can print the model's table as "model" and its nodes by
    // label; the check for a rendered note in table_life depends on those names.
    bitable_model() = &model;
    block = yolggcb(session->context);
    const AttributeItem placement = item_ptr(attr::pool, pool);
    AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model.table())),
                             item_obj(attr::string_manager, strings)};
    // The client is linked to the session only if it was made. Otherwise client stays null, and
    // the destructor tests the link and the client separately.
    if (block && host_new_inst("BI", "GIXClient", &client, &placement, 2, extra) == 0)
      obj_ref_link(&block->report_client, client);
    table_element = model.node("table");
    std::vector<ModelNode*> notes;
    for (const char* where : {"top", "left", "bottom"}) {
      ModelNode* n = model.node(where);
      n->set(117, 3, int32_t{1}).set(117, 4, std::string(where));
      notes.push_back(n);
    }
    // notes[1] is the "left" note. It is the one given an element inside, which is why table_life
    // looks for "=left" in the adapter's trace.
    notes[1]->set(118, 2, std::vector<ModelNode*>{model.node("inside")});
    table_element->set(117, 2, notes);
  }
  ~LoopEnv() {
    // The link is undone before the client it refers to is deleted, and the pool goes last because
    // the client was placed in it. The model pointer is cleared here because the model member
    // itself is destroyed right after this body.
    if (block && block->report_client.object) obj_ref_unlink(&block->report_client);
    if (client) host_delete(client);
    bitable_model() = nullptr;
    host_set_rptxyz(nullptr);
    xmpoold(pool);
  }
  Object* strings = nullptr;
  Pool* pool = nullptr;
  FixtureModel model;
  SessionControlBlock* block = nullptr;
  Object* client = nullptr;
  ModelNode* table_element = nullptr;
};

// Deletes what it made, last first.
struct Made {
  std::vector<Object*> objects;
  ~Made() {
    // Reverse order lets the view, which table_life makes last, go before the data, table and
    // adapter it was given.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) host_delete(*it);
  }
  // A null pool means no placement item is passed. A creation that reports success but leaves a
  // null object is turned into out_of_memory, so a caller that sees no failure may use *out at
  // once.
  Status make(std::string_view package, std::string_view cls, Pool* pool, Object** out) {
    const AttributeItem placement = item_ptr(attr::pool, pool);
    Status s = host_new_inst(package, cls, out, pool ? &placement : nullptr, 0, nullptr);
    if (!failed(s) && *out) objects.push_back(*out);
    return failed(s) ? s : (*out ? 0 : st::out_of_memory);
  }
};

inline Status add_column_to(Object* data, StringHandle name, std::vector<AttributeItem> items) {
  AttributeItem n = item_of(attr::name, ty::handle);
  n.v.ptr = name;
  // The name goes in front of the caller's items; taking the vector by value leaves room for this
  // insertion without touching the caller's list.
  items.insert(items.begin(), n);
  return send(data, sel::new_col, std::span<AttributeItem>(items));
}

inline AttributeItem scalar_name(Object* strings, const char* name) {
  AttributeItem it = item_of(attr::scalar_name, ty::handle);
  it.v.ptr = yolstxt(strings, name, -1);
  return it;
}

// Sex in the rows (two levels), N and Mean in the columns: two rows of data.
// Under a negative row layout Sex has a row of its own as well.
inline Status table_life(LoopEnv& e, const char* package, int32_t row_layout = 0) {
  bitable_events().clear();
  int32_t placed = 0;
  // The row comes from the class index (index 0 gives row 1) and the column from the turn of the
  // call: four calls give columns 1, 2, 1, 2. The counter is local, so each life starts again at
  // column 1.
  world().place = [&placed](int32_t, const int64_t* indexes, int32_t* out) {
    out[0] = static_cast<int32_t>(indexes[0]) + 1;
    out[1] = placed++ % 2 + 1;
  };
  auto handle = [&e](const char* t) { return reinterpret_cast<int64_t>(yolstxt(e.strings, t, -1)); };
  CrossingVariable sex{0, 1, {}};
  OneTerm row, n, mean;
  StyleRecord header = bitable_style("Header"), data_style = bitable_style("Data"), missing = bitable_style("Missing");
  row.lead.level_count = 1;
  row.term = {crossing_element::term, 0, term_type::class_variable, 0, 0, 0, 0, &sex, &header, &header,
              handle("Sex"), nullptr, 0, 0, nullptr, 0};
  for (auto [t, label] : {std::pair{&n, "N"}, std::pair{&mean, "Mean"}}) {
    t->lead.level_count = 1;
    t->term = {crossing_element::term, 0, term_type::statistic, 0, 0, 0, 0, nullptr, &header, &header,
               handle(label), nullptr, 0, 0, nullptr, 0};
  }
  const Crossing* rows[] = {&row.crossing};
  const Crossing* columns[] = {&n.crossing, &mean.crossing};
  CrossingList row_list{rows, 1, 0}, column_list{columns, 2, 0};
  const int16_t levels[] = {1};
  CrossingValue value{handle("v"), levels, 1, 0, {}};
  // Both cells share the one value "v", which names the number column added to the data below;
  // only the column crossing tells N from Mean.
  CrossingCell records[2] = {};
  for (CrossingCell& r : records) {
    r.value = &value;
    r.format.width = 6;
    r.format.decimals = 1;
    r.style = data_style;
  }
  Object* headers[2] = {};
  // Declared after the crossings, styles and records that the objects point at, so its destructor
  // deletes the objects while those structures still exist.
  Made made;
  Object *data = nullptr, *info = nullptr, *templ = nullptr, *table = nullptr, *row_dim = nullptr,
         *column_dim = nullptr, *doc = nullptr, *oda = nullptr, *output = nullptr;
  Status s = made.make("bi", "data", nullptr, &data);
  if (!failed(s)) s = made.make("test", "rptinfo", e.pool, &info);
  if (!failed(s)) s = made.make("tbit", "template", e.pool, &templ);
  if (!failed(s)) s = made.make("tbit", "table", e.pool, &table);
  if (!failed(s)) s = made.make("tbit", "dim", e.pool, &row_dim);
  if (!failed(s)) s = made.make("tbit", "dim", e.pool, &column_dim);
  if (!failed(s)) s = made.make("tbit", "doc", e.pool, &doc);
  if (!failed(s)) s = made.make("tbit", "oda", e.pool, &oda);
  if (!failed(s)) s = made.make("base", "object", e.pool, &output);
  if (failed(s)) return s;
  *data_of<DimensionFields>(row_dim, row_dim->cls) = {1, 0, &row_list};
  *data_of<DimensionFields>(column_dim, column_dim->cls) = {2, 0, &column_list};
  auto* t = data_of<BitableTemplateFields>(templ, templ->cls);
  t->base.class_info = info;
  t->data_style = &data_style;
  *data_of<BitableOdaFields>(oda, oda->cls) = {doc, 7};
  auto* f = data_of<BitableTableFields>(table, table->cls);
  f->table = {templ, row_dim, headers, column_dim, headers, 2, records, 0, 0};
  f->missing_style = &missing;
  f->missing_text = yolstxt(e.strings, "n/a", -1);
  f->box_text = yolstxt(e.strings, "Box", -1);
  f->table_style = &header;
  f->element = e.model.ref(e.table_element);
  f->row_layout = row_layout;
  char cls[8] = {};
  double number = 0;
  StringHandle style = nullptr;
  // Two crossings starting at 0 match the two entries of records and the two column crossings.
  s = send(data, sel::set_attrs, item_obj(attr::delegate, info), item_i32(attr::first_crossing, 0),
           item_i32(attr::crossing_count, 2));
  // The columns read from the locals cls, number and style, so a row is made by changing these and
  // sending put. Length 2 holds one letter and its terminating zero.
  if (!failed(s))
    s = add_column_to(data, yolstxt(e.strings, "cls", 3),
                   {item_i32(attr::value_type, coltype::zero_text), item_i32(attr::length, 2), item_ptr(attr::source, cls)});
  if (!failed(s))
    s = add_column_to(data, yolstxt(e.strings, "v", 1),
                   {item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &number)});
  if (!failed(s))
    s = add_column_to(data, yolstxt(e.strings, "v_style", 7),
                   {item_i32(attr::value_type, coltype::handle), item_ptr(attr::source, &style)});
  if (!failed(s)) s = send(data, sel::dsup_init);
  AttributeItem gixs = item_of(attr::scalar_value, ty::v64);
  gixs.v.ptr = const_cast<void**>(e.model.table());
  // Scalars go in as name and value in turn: GIXSHandle gets the model's table and panel gets 3.
  AttributeItem scalars[] = {scalar_name(e.strings, "GIXSHandle"), gixs, scalar_name(e.strings, "panel"),
                             item_i32(attr::scalar_value, 3)};
  if (!failed(s)) s = send(data, sel::scalar_set, std::span<AttributeItem>(scalars));
  if (failed(s)) return s;
  Pool* view_pool = wmrpc(0, 1024, 0, e.session->context);
  if (!view_pool) return st::out_of_memory;
  Object* view = nullptr;
  if (failed(s = made.make(package, "bitable_view", view_pool, &view))) {
    // The pool is given back here only when no view was made in it; once made has the view, this
    // function does not destroy the pool.
    xmpoold(view_pool);
    return s;
  }
  OutputInterface out{};
  out.output = output;
  out.data = data;
  out.templ = table;
  out.string_manager = e.strings;
  if (failed(s = send(view, sel::model, item_obj(attr::adapter_object, oda), item_ptr(attr::output_interface, &out))))
    return s;
  for (char c : {'a', 'b'}) {
    if (failed(s)) break;
    cls[0] = c;
    number = c == 'a' ? 1 : 2;
    s = send(data, sel::put);
  }
  // delete_on_term is 0 because Made deletes the data object; letting term delete it as well would
  // free it twice.
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, 0));
  if (failed(s)) return s;
  // A failure the data object or the view absorbed still shows in the page:
  // three notes, the headings (and Sex's own row), four data cells, the box's
  // content rendered.
  const auto& ev = bitable_events();
  // The comparison with the bare line works because bitable_record leaves the items of cell_end
  // out of the trace.
  const auto cells = std::count_if(ev.begin(), ev.end(), [](const std::string& l) { return l == "doc cell_end"; });
  const bool rendered = std::find(ev.begin(), ev.end(), "oda GIX_subelementlist =left =model") != ev.end();
  const bool whole = !ev.empty() && ev.back() == "doc table_end" && cells == (row_layout < 0 ? 12 : 11) && rendered;
  // Frames left open or misuses of the model are reported as bad_item ahead of the page check, so
  // they are not mistaken for a page cut short, which returns out_of_memory. A whole page has 11
  // cells, or 12 when row_layout is negative.
  if (e.model.frame_depth() != 0 || e.model.misuses() != 0) return st::bad_item;
  return whole ? 0 : st::out_of_memory;
}

}  // namespace bitable_life_fixture
}  // namespace testing_support
