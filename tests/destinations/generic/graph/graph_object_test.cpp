// GENDOC.GRAPH: the placeholder's box on the current minipage, its reference
// count, its attributes, and its life through the allocation-failure loop
// (with the graphics sub-libraries' load beside it).
#include <gtest/gtest.h>

#include <memory>

#include "destinations/generic/gendoc/gendoc_fixture.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/generic/graph/graph.h"
#include "gap/gap.h"
#include "host/graphics/draw_device.h"
#include "host/graphics/printer_device.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;
using testing_support::SessionEnv;

// Drives a gendoc graph object over a page-globals record and a printer device, with no document
// in between. The tests make their object through graph(), which passes it the fixture's globals,
// then send it selectors and give its references back with release. Render takes its box from the
// current minipage record, and the result is read back from the device's list of drawing
// operations. The failure loop at the end uses an environment of its own instead of this fixture.
class GraphObjectTest : public testing_support::GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    globals_ = std::make_unique<PageGlobals>();
    ASSERT_EQ(yuggpre(0, &device_), 0);
    // The object is handed the globals and a number but no device, so this field is its way to the
    // device whose operations the render test reads.
    globals_->drawing_device = device_;
  }
  void TearDown() override {
    yuggcls(device_);
    GendocTest::TearDown();
  }
  Object* graph() {
    // ASSERT macros cannot be used in a function that returns a value, so a failed creation is
    // recorded with EXPECT and callers must check the pointer before sending to it.
    Object* g = nullptr;
    AttributeItem items[] = {item_ptr(attr::page_globals, globals_.get()), item_i32(attr::graph_number, 7)};
    EXPECT_EQ(host_new_inst("gendoc", "graph", &g, nullptr, 2, items), 0);
    return g;
  }

  std::unique_ptr<PageGlobals> globals_;
  PrinterDevice* device_ = nullptr;
};

TEST_F(GraphObjectTest, RenderFillsTheMinipageBoxBelowItsInset) {
  struct Case {
    double factor;
    int32_t unit;
    int32_t inset;  // trunc(max(factor, 0.5) * unit)
  };
  for (const Case& c : {Case{0.3, 10, 5}, Case{0.5, 10, 5}, Case{1.25, 10, 12}, Case{0, 7, 3}}) {
    // A reference, not a copy: render must see these values, and drawn is read back through it.
    // Assigning a fresh record keeps one case from leaking into the next.
    MinipageRecord& mp = globals_->minipages[globals_->minipage_depth];
    mp = MinipageRecord{};
    mp.left = 100;
    mp.top = 200;
    mp.width = 300;
    mp.top_offset = 20;
    mp.bottom_limit = 600;
    mp.line_factor = c.factor;
    mp.line_unit = c.unit;
    host_draw_clear(device_);
    Object* g = graph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(send(g, sel::render), 0);
    const std::vector<DrawOp> ops = host_draw_ops(device_);
    ASSERT_EQ(ops.size(), 1u) << c.factor;
    // For factor 0.3 and unit 10 the factor is raised to 0.5, so the inset is 5: the box runs from
    // 225 to 595, the inset being taken off both top and bottom.
    const int32_t top = 200 + 20 + c.inset;
    EXPECT_EQ((std::vector<int32_t>(ops[0].a, ops[0].a + 5)),
              (std::vector<int32_t>{100, top, 400, top + (600 - c.inset - top), 1}))
        << c.factor;
    EXPECT_EQ(mp.drawn[0], 1);
    EXPECT_EQ(mp.drawn[1], 1);
    EXPECT_EQ(send(g, sel::release), 0);
  }
}

TEST_F(GraphObjectTest, TheLastOfThreeReleasesAfterTwoBindsDeletesIt) {
  Object* g = graph();
  ASSERT_NE(g, nullptr);
  ObjectRef ref{};
  // The link lets the test see the object's death without touching g, which must not be used after
  // the last release.
  obj_ref_link(&ref, g);  // zeroed when the object dies
  EXPECT_EQ(send(g, sel::bind), 0);
  EXPECT_EQ(send(g, sel::bind), 0);
  EXPECT_EQ(gengraph_data(g)->references, 3);
  EXPECT_EQ(send(g, sel::release), 0);
  EXPECT_EQ(send(g, sel::release), 0);
  EXPECT_NE(ref.object, nullptr);
  EXPECT_EQ(send(g, sel::release), 0);
  EXPECT_EQ(ref.object, nullptr);
}

TEST_F(GraphObjectTest, AttributesAreReadAndWritten) {
  Object* g = graph();
  ASSERT_NE(g, nullptr);
  AttributeItem set[] = {item_i32(attr::overfull, 4), item_i32(attr::row_edges, 9), item_i32(attr::fmt_max_length, 2)};
  EXPECT_EQ(wobmth(g, nullptr, sel::set_attrs, 3, set), 0);
  AttributeItem get[] = {item_of(attr::graph_number, ty::i32), item_of(attr::overfull, ty::i32),
                         item_of(attr::row_edges, ty::i32), item_of(attr::fmt_max_length, ty::i32)};
  EXPECT_EQ(wobmth(g, nullptr, sel::get_attrs, 4, get), 0);
  // The 7 was never set here; it comes from the creation items in graph().
  EXPECT_EQ(item_int(get[0]), 7);
  EXPECT_EQ(item_int(get[1]), 4);
  EXPECT_EQ(item_int(get[2]), 9);
  EXPECT_EQ(item_int(get[3]), 2);
  EXPECT_EQ(send(g, sel::graph_start), 0);
  EXPECT_EQ(send(g, sel::graph_end), 0);
  EXPECT_EQ(send(g, sel::measure), 0);
  EXPECT_EQ(send(g, sel::release), 0);
}

struct GraphEnv : SessionEnv {
  GraphEnv() {
    host_register_module("quvmrk", quvmrk);
    yolilcb(session->context, tcbkind::procedure);
    host_graph_clear_installs();
  }
};
const FailureCase<GraphEnv> kGraphCases[] = {
    {"GENDOC.GRAPH",
     [](GraphEnv&) {
       return object_life("gendoc", "graph", {}, [](Object* g) {
         Status s = send(g, sel::bind);
         if (!failed(s)) s = send(g, sel::release);
         // The bind is paired with a release, so the creating reference still holds the object
         // when render is sent.
         return failed(s) ? s : send(g, sel::render);
       });
     }},
    {"graphics sub-libraries",
     [](GraphEnv&) {
       GraphContext* c = nullptr;
       Status s = ggznew("GIF", &c);
       if (failed(s)) return s;
       s = ggsload(c, 1);
       // Freed before the load status is looked at, so a failed load does not leak the context.
       ggzfree(c);
       return s == 0 ? 0 : st::out_of_memory;
     }},
};
YOL_FAILURE_LOOP(GraphLoop, GraphEnv, kGraphCases);

}  // namespace
