// The generic table view through the allocation-failure loop: its new, set-up,
// two rows of a table with headings, a spanning header and a stacked column
// (extended cells on), and its delete, with every pool allocation in turn
// failing.
#include "support/failure_loop.h"
#include "table_view_fixture.h"

namespace testing_support {
namespace {

struct Env : TableViewWorld {
  Env() {
    start_tables();
    GenColumn& name = tables.column("Name", "Name");
    tables.column("Age", "Age", 2, 'C');
    tables.stacked(name, "Town");
    tables.span("People", 1, 2);
    adapter = started();
  }
  ~Env() { stop(); }
  Object* adapter = nullptr;
};

Status view_life(Env& e) {
  Object* v = e.view(e.adapter);
  if (!v) return st::out_of_memory;
  Status s = send(v, sel::setup);
  if (!failed(s)) gen_table_view_data(v)->extended = 1;
  for (int i = 0; i < 2 && !failed(s); ++i) {
    e.tables.row({"Ann", "Oslo", "31"});
    s = send(v, sel::format_row);
  }
  Status deleted = host_delete(v);
  return failed(s) ? s : deleted;
}

const FailureCase<Env> kCases[] = {
    {"GENDOC.TABLE_VIEW", view_life},
};
YOL_FAILURE_LOOP(TableViewLoop, Env, kCases);

}  // namespace
}  // namespace testing_support
