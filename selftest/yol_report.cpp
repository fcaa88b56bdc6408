// report1: a report table of the mean height by Sex (columns) and Age (rows),
// one page, sent through the task's manager as a report procedure sends one:
// an output whose view is the report view and whose template, TEST.REPORT,
// is the tabulation. Each destination makes its view of the output; the view
// asks the template for the table laid out, and the template, told of the
// view, keeps it. The case then walks the cells of the page through every
// view it was told of, as the host's cell walk does, and ends them. A
// destination whose tagset asks for cubes writes the page as one cube; the
// others write the report view's table.
#include <array>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/services/report_cell_view.h"
#include "selftest/quvyolte.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "standins/sample/report_sample.h"

namespace {
const char* const kModules[] = {"QUVYOLTE"};
constexpr int32_t kPagePoolSize = 4096;

// The sample table with Age in the rows, one page of four means: Sex and
// Age are the two class levels of each visit, and the box is the header's.
struct ReportTable {
  ReportSample sample;
  // Each visit's level numbers: sex, age.
  std::array<std::array<int64_t, 2>, 4> levels = {{{1, 12}, {2, 12}, {1, 13}, {2, 13}}};

  ReportTable() { sample.values = {{152.5, 0, 0}, {160.25, 1, 0}, {158.75, 2, 0}, {171.125, 3, 0}}; }

  void lay_out(ReportCellViewState& c, Pool* page_pool) {
    sample.lay_out(c, true, false, page_pool);
    c.options.box_style = &sample.header;
    c.options.missing_text = ".";
    c.options.report_number = 1;
    c.styles.footer = &sample.header;
    c.level_count = 2;
  }
};

// What the case keeps while it runs: the table, the pool of its pages and
// the views the destinations made of its output.
struct Tabulation {
  ReportTable table;
  Pool* page_pool = nullptr;
  std::vector<Object*> views;
};
Tabulation* g_running = nullptr;

// TEST.REPORT's export_interface: a view of the report's output asks for
// the table laid out (its state) and names itself.
Status report_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* view = nullptr;
  ReportCellViewState* state = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::reader && items[i].type == ty::object) view = items[i].v.obj;
    else if (items[i].id == attr::report && items[i].type == ty::pointer)
      state = static_cast<ReportCellViewState*>(items[i].v.ptr);
  }
  if (!state) return 0;  // another question of the template (its pages, its name)
  if (!g_running || !view) return st::bad_item;
  g_running->table.lay_out(*state, g_running->page_pool);
  g_running->views.push_back(view);
  return 0;
}

constexpr Method kMethods[] = {{sel::export_interface, report_export, Bind::instance}};

// One page through one view: a process_level for each cell visited, then
// output_page, as the host's cell walk sends them.
Status walk_page(Object* view, const ReportTable& t) {
  Status s = 0;
  for (const auto& numbers : t.levels) {
    s = send(view, sel::process_level, item_ptr(attr::positional, const_cast<CrossingCell*>(&t.sample.cell)),
             item_ptr(attr::positional, const_cast<int64_t*>(numbers.data())));
    if (failed(s)) return s;
  }
  return send(view, sel::output_page);
}

// The views end before the output does; each lives in a pool of its own.
void end_views(Tabulation& run) {
  for (Object* view : run.views) {
    Pool* pool = view->pool;
    host_delete(view);
    if (pool) xmpoold(pool);
  }
  run.views.clear();
}
}  // namespace

Status yolrpt(ClassRequest* request) {
  return setup_class(request, {"TEST", "REPORT", "BASE.OBJECT", kModules, {}, 0}, kMethods);
}

Status yol_report1(const CaseCall&) {
  YolFrame f;
  Tabulation run;
  g_running = &run;
  Status s = f.begin(false);
  run.page_pool = wmrpc(0, kPagePoolSize, 0, host_current_context());
  if (!run.page_pool) s = step(s, [] { return st::out_of_memory; });
  Object* templ = nullptr;
  Object* data = nullptr;
  s = step(s, [&] { return f.make(nullptr, "test", "report", &templ); });
  s = step(s, [&] { return f.make(f.manager, "yol", "data", &data); });
  s = step(s, [&] { return send(data, sel::set_attrs, text_handle(attr::name, "Report")); });
  s = step(s, [&] { return send(data, sel::init); });
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data), item_obj(attr::template_name, templ),
                         text_handle(attr::view_name, "REPORT_VIEW"), text_handle(attr::name, "Report"),
                         text_handle(attr::label, "Mean height by sex and age")};
  s = step(s, [&] { return send(f.manager, sel::add_output, std::span<AttributeItem>(add)); });
  for (Object* view : run.views) s = step(s, [&] { return walk_page(view, run.table); });
  end_views(run);
  s = step(s, [&] { return send(data, sel::term); });
  s = step(s, [&] { return add[0].v.obj ? send(f.manager, sel::end_output, item_obj(0, add[0].v.obj)) : 0; });
  g_running = nullptr;
  if (run.page_pool) xmpoold(run.page_pool);
  log_final(s);
  return s;
}
