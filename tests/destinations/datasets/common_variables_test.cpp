// The variables every data set of the destination begins with: _Proc_ and
// _Run_ by the persist mode, then one per open output-path level (_Group<n>_,
// holding the level's name, blank or missing once the level closes); and the
// same steps through the pool-failure loop. The adapter's block is made by
// hand: these steps use its data and its pool, not the class system.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "destinations/datasets/adapter/ds_oda.h"
#include "host/formats/format_values.h"
#include "host/core/pools.h"
#include "support/data_set_reader.h"
#include "support/failure_loop.h"
#include "support/temp_libraries.h"

namespace {
using testing_support::FailureCase;
using testing_support::TempLibraries;

// An adapter's block as DS.ODA keeps it, with a pool of its own.
struct FakeAdapter {
  FakeAdapter() {
    std::memset(bytes, 0, sizeof bytes);
    object()->pool = wmrpc(0, 1024, 0, nullptr);
    DsOdaData* d = ds_oda(object());
    d->run = 1.0;
    std::memcpy(d->procedure, "YOLTEST ", 8);
  }
  ~FakeAdapter() {
    ds_empty_levels(object());
    xmpoold(object()->pool);
  }
  Object* object() { return reinterpret_cast<Object*>(bytes); }
  alignas(16) unsigned char bytes[sizeof(Object) + sizeof(DsOdaData)];
};

// An output-path level with its name (and label) behind it, as the server's are.
struct Level {
  Level(const char* name, uint32_t flags, double value = 0) {
    const size_t n = std::strlen(name);
    storage.assign(sizeof(OutputPathNode) + n + 2, 0);
    node()->flags = flags | dspath::carries_variable;
    node()->name_length = static_cast<int32_t>(n);
    node()->stamp = value;
    std::memcpy(output_path_name(node()), name, n);
  }
  OutputPathNode* node() { return reinterpret_cast<OutputPathNode*>(storage.data()); }
  std::vector<uint8_t> storage;
};

struct Request {
  explicit Request(int32_t persist_mode) {
    entry.persist = persist_mode;
    r.entry = &entry;
    host_nameblock_init(&r.block);
    host_nameblock_set_library(&r.block, "QUVUSER");
    host_nameblock_set_member(&r.block, "levels");
  }
  SelectionEntry entry{};
  DataSetRequest r{};
};

using Row = std::vector<std::string>;

Status observation(DataSetRequest& r, DsVarList* list, double own) {
  Status s = xvxput(r.handle, list, &own);
  return failed(s) ? s : xoxadd(r.handle, nullptr);
}

TEST(DataSetCommonVariables, LeadAndFollowThePathLevels) {
  TempLibraries libraries("dscommon");
  struct Case {
    int32_t persist;
    std::vector<std::string> names;
  } cases[] = {
      {persist::none, {"_Group1_", "_Group2_", "_Group3_", "X"}},
      {persist::run, {"_Run_", "_Group1_", "_Group2_", "_Group3_", "X"}},
      {persist::proc, {"_Proc_", "_Run_", "_Group1_", "_Group2_", "_Group3_", "X"}},
  };
  for (const Case& c : cases) {
    // The request before the adapter: the adapter's end empties the levels
    // left open, which refreshes the copies of every request still open.
    Request q(c.persist);
    FakeAdapter adapter;
    Object* a = adapter.object();
    DataSetRequest& r = q.r;
    ASSERT_EQ(xoxopn(&r.handle, &r.block, nullptr), 0);
    Level region("North", 0), sales("Sales", 0), year("Y", dspath::numeric, 2024);
    ASSERT_EQ(ds_dirf(a, sel::directory_start, region.node()), 0);
    ASSERT_EQ(ds_dirf(a, sel::directory_start, sales.node()), 0);
    ASSERT_EQ(ds_dirf(a, sel::directory_start, year.node()), 0);
    DsVarList* list = nullptr;
    ASSERT_EQ(ds_common_variables(a, &r, 1, &list), 0);
    VariableDescriptor own;
    xvnamei(&own);
    own.name = "X";
    own.name_length = 1;
    own.type = ds_type::numeric;
    own.length = 8;
    ASSERT_EQ(xvxputd(r.handle, list, &own, dsface::bind_offset, 0, 8, 0), 0);
    ASSERT_EQ(observation(r, list, 1), 0);
    ASSERT_EQ(ds_dirf(a, sel::dirf, year.node()), 0);  // levels close from the top
    ASSERT_EQ(ds_dirf(a, sel::dirf, sales.node()), 0);
    ds_oda(a)->run = 2.0;
    ASSERT_EQ(observation(r, list, 2), 0);
    ASSERT_EQ(xoxclos(r.handle, dsface::kCloseFlags), 0);
    ds_free_copies(a, &r);

    const testing_support::DataSetContents read = testing_support::read_data_set("QUVUSER", "levels");
    const std::vector<std::string>& names = read.names;
    const std::vector<Row>& rows = read.rows;
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(rows.size(), 2u);
    const size_t levels = names.size() - 4;  // where _Group1_ stands
    EXPECT_EQ(Row(rows[0].begin() + levels, rows[0].end()), (Row{"North", "Sales", "2024", "1"}));
    EXPECT_EQ(Row(rows[1].begin() + levels, rows[1].end()), (Row{"North", "     ", ".", "2"}));
    if (c.persist != persist::none) {
      EXPECT_EQ(rows[1][levels - 1], "2");  // _Run_ follows the run group
    }
    if (c.persist == persist::proc) {
      EXPECT_EQ(rows[0][0], "YOLTEST ");
    }
  }
}

// The same steps with their Nth pool allocation failing: the level or the
// copy that could not be had is not there, and nothing is left behind.
struct LoopEnv {
  LoopEnv() : libraries("dsloop"), q(persist::proc) { EXPECT_EQ(xoxopn(&q.r.handle, &q.r.block, nullptr), 0); }
  ~LoopEnv() { xoxclos(q.r.handle, ds_close::discard); }
  TempLibraries libraries;
  FakeAdapter adapter;
  Request q;
};

Status levels_and_variables(LoopEnv& e) {
  Object* a = e.adapter.object();
  Level outer("Outer", dspath::label_value), inner("Inner", 0);
  Status s = ds_dirf(a, sel::directory_start, outer.node());
  if (!failed(s)) s = ds_dirf(a, sel::directory_start, inner.node());
  DsVarList* list = nullptr;
  if (!failed(s)) s = ds_common_variables(a, &e.q.r, 0, &list);
  ds_empty_levels(a);
  ds_free_copies(a, &e.q.r);
  return s;
}

const FailureCase<LoopEnv> kCases[] = {{"path levels and common variables", levels_and_variables}};
YOL_FAILURE_LOOP(DataSetLevelsLoop, LoopEnv, kCases);
}  // namespace
