// The report-model classes through the allocation-failure loop: a cell
// collection that files cells, rolls them out, files more and is walked by an
// iterator (the walk's reset merges the two); the report data object and the
// report view, each with its own main method.
#include "report/include/bi_view.h"
#include "report_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_register_module("quvyolbi", quvyolbi);
    host_register_module("quvoda", quvoda);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    for (const char* t : {"alpha", "beta", "gamma"}) texts.push_back(yolstxt(strings, t, 5));
    pool = wmrpc(0, 1024, 0, session->context);
  }
  ~Env() { xmpoold(pool); }
  Object* strings = nullptr;
  std::vector<StringHandle> texts;
  Pool* pool = nullptr;
};

Status file(Env& e, Object* cells, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    AttributeItem items[5] = {item_i32(0, i % 3 - 2), item_i32(0, i), item_i32(0, 0), item_of(0, ty::v64),
                              item_of(attr::key_present, ty::flag)};
    Status s = send(cells, sel::get_or_add, std::span<AttributeItem>(items));
    if (failed(s)) return s;
    auto* cell = static_cast<CellRecord*>(items[3].v.ptr);
    if (!items[4].p.flag) {
      cell->value = item_of(0, ty::handle);
      cell->value.v.ptr = e.texts[static_cast<size_t>(i) % e.texts.size()];
      cell->text = e.texts[0];
    }
  }
  return 0;
}

Status walk_all(Env& e, Object* cells) {
  Object* it = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, e.pool);
  const AttributeItem collection = item_obj(attr::positional, cells);
  Status s = host_new_inst("bi", "cellcltniterator", &it, &placement, 1, &collection);
  if (failed(s)) return s;
  s = send(it, sel::reset);
  int32_t seen = 0;
  while (!failed(s)) {
    AttributeItem next = item_of(0, ty::v64);
    s = send(it, sel::next, next);
    if (failed(s) || !next.v.ptr) break;
    ++seen;
  }
  const Status deleted = host_delete(it);
  if (!failed(s) && seen != 30) s = st::stream_unreadable;
  return failed(s) ? s : deleted;
}

Status spill_and_walk(Env& e, Object* cells) {
  Status s = file(e, cells, 0, 20);
  if (!failed(s)) s = send(cells, sel::make_room);
  if (!failed(s)) s = file(e, cells, 10, 30);
  if (!failed(s)) s = walk_all(e, cells);
  return s;
}

Status data_main(Object* data) {
  Status s = send(data, sel::set_attrs, item_i32(attr::first_crossing, 1), item_i32(attr::crossing_count, 2));
  if (!failed(s)) s = send(data, sel::make_room);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"BI.CELLCLTN and its iterator",
     [](Env& e) {
       const AttributeItem placement = item_ptr(attr::pool, e.pool);
       return object_life("bi", "cellcltn", {item_obj(attr::string_manager, e.strings)},
                          [&e](Object* cells) { return spill_and_walk(e, cells); }, &placement);
     }},
    {"BI.DATA", [](Env&) { return object_life("bi", "data", {}, data_main); }},
};
YOL_FAILURE_LOOP(ReportLoop, Env, kCases);

}  // namespace

#include "cell_view_fixture.h"

#include "host/core/narrowing.h"

namespace {
// A whole report table shown through a cell view whose data cells roll out
// after every cell: the objects, the columns, the view, four rows, the end.
struct TableEnv : Env {
  TableEnv() {
    add_report_classes();
    // The texts the view and the table name, in the string store before the
    // loop: the store keeps what it is given.
    for (const char* t : {"transpose", "NUM_LEVELS", "cls", "v", "v_style"}) yolstxt(strings, t, -1);
  }
  ~TableEnv() { host_set_rptxyz(nullptr); }
};

// Deletes what it made, last first.
struct Made {
  std::vector<Object*> objects;
  ~Made() {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) host_delete(*it);
  }
  // No pool: the object makes its own (a data object then drops all it made with it).
  Status make(std::string_view package, std::string_view cls, Pool* pool, Object** out,
              std::vector<AttributeItem> extra = {}) {
    const AttributeItem placement = item_ptr(attr::pool, pool);
    Status s = host_new_inst(package, cls, out, pool ? &placement : nullptr, size32(extra.size()),
                             extra.data());
    if (!failed(s) && *out) objects.push_back(*out);
    return failed(s) ? s : (*out ? 0 : st::out_of_memory);
  }
};

Status add_column(Object* data, StringHandle name, std::vector<AttributeItem> items) {
  AttributeItem n = item_of(attr::name, ty::handle);
  n.v.ptr = name;
  items.insert(items.begin(), n);
  return send(data, sel::new_col, std::span<AttributeItem>(items));
}

Status table_life(TableEnv& e) {
  world() = World{};
  world().strings = e.strings;
  world().roll_out_every_cell = true;
  world().place = [](int32_t, const int64_t* indexes, int32_t* out) { out[0] = static_cast<int32_t>(indexes[0]) + 1; };
  Made made;
  Object *data = nullptr, *info = nullptr, *templ = nullptr, *table = nullptr, *crossing = nullptr, *output = nullptr;
  Status s = made.make("bi", "data", nullptr, &data);
  if (!failed(s)) s = made.make("test", "rptinfo", e.pool, &info);
  if (!failed(s)) s = made.make("test", "rpttemplate", e.pool, &templ);
  if (!failed(s)) s = made.make("test", "rpttable", e.pool, &table);
  if (!failed(s)) s = made.make("test", "crossing", e.pool, &crossing);
  if (!failed(s)) s = made.make("base", "object", e.pool, &output);
  if (failed(s)) return s;
  StringHandle v = yolstxt(e.strings, "v", 1);
  std::vector<int16_t> levels{1};
  CrossingValue value{};
  value.name = reinterpret_cast<int64_t>(v);
  value.level_columns = levels.data();
  value.level_column_count = 1;
  std::vector<CrossingCell> records(2);
  for (CrossingCell& r : records) r.value = &value;
  std::vector<Object*> headers(2, nullptr);
  data_of<CrossingFields>(crossing, crossing->cls)->positions = 2;
  data_of<TemplateFields>(templ, templ->cls)->class_info = info;
  *data_of<TableFields>(table, table->cls) = {templ, nullptr, headers.data(), crossing, headers.data(), 2,
                                              records.data(), 0, 1};
  char cls[8] = {};
  double number = 0;
  StringHandle style = nullptr;
  s = send(data, sel::set_attrs, item_obj(attr::delegate, info), item_i32(attr::first_crossing, 0),
           item_i32(attr::crossing_count, 2));
  if (!failed(s))
    s = add_column(data, yolstxt(e.strings, "cls", 3),
                   {item_i32(attr::value_type, coltype::zero_text), item_i32(attr::length, 2), item_ptr(attr::source, cls)});
  if (!failed(s)) s = add_column(data, v, {item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &number)});
  if (!failed(s))
    s = add_column(data, yolstxt(e.strings, "v_style", 7),
                   {item_i32(attr::value_type, coltype::handle), item_ptr(attr::source, &style)});
  if (!failed(s)) s = send(data, sel::dsup_init);
  if (failed(s)) return s;
  Pool* view_pool = wmrpc(0, 1024, 0, e.session->context);
  if (!view_pool) return st::out_of_memory;
  Object* view = nullptr;
  s = made.make("test", "cell_view", view_pool, &view);
  if (failed(s)) {
    xmpoold(view_pool);
    return s;
  }
  OutputInterface out{};
  out.output = output;
  out.data = data;
  out.templ = table;
  out.string_manager = e.strings;
  if (failed(s = send(view, sel::model, item_ptr(attr::output_interface, &out)))) return s;
  for (int r = 0; r < 4 && !failed(s); ++r) {
    cls[0] = static_cast<char>('a' + r % 3);
    number = r;
    style = r % 2 ? e.texts[1] : nullptr;
    s = send(data, sel::put);
  }
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, 0));
  if (failed(s)) return s;
  // A failure the data object kept to itself still shows in what the page got.
  return world().page.calls == 1 && world().page.cells.size() == 8 ? 0 : st::out_of_memory;
}

const FailureCase<TableEnv> kTableCases[] = {
    // The data object takes a smaller first buffer when a large one is refused:
    // the page's cells are the check that the table came out whole.
    {"BI.CELL_VIEW with spilling cells", table_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(CellViewLoop, TableEnv, kTableCases);
}  // namespace
