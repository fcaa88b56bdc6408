// A whole render of BI.TABLE_ADAPTER on the real classes through the
// allocation-failure loop, for a relational and a multidimensional table:
// whichever allocation fails, the render answers a failure, leaves no store
// open, closes the staging destination and puts the routing back, and the
// retry gets through.
#include "support/failure_loop.h"
#include "table_adapter_fixture.h"

namespace testing_support {
namespace {

// The fixture of the adapter's tests, set up for one attempt. A first render
// before the attempt builds the classes and puts every text the render makes
// into the string store, which keeps what it is given.
template <bool Relational>
struct RenderEnv {
  struct Fixture : TableAdapterTest {
    void TestBody() override {}
    using TableAdapterTest::SetUp;
    using TableAdapterTest::TearDown;
    using TableAdapterTest::adapter;
    ModelNode* element() {
      if (Relational)
        return table({{"Region", "String", "", ""}, {"Amount", "Numeric", "Base64", "COMMA10.2"}},
                     {{{"", "North", "{color=red}"}, {"", "AAAAAAAA+D8="}}, {{"", "South"}, {"", "", "", true}}});
      OlapSpec spec;
      spec.dimensions = {{"Region", {{"Region", "String"}}}};
      spec.measures = {{"Sales", "Numeric", "Text", ""}};
      spec.axes = {{"ROWS", {{"Region:Region=North"}, {"Region:Region=South"}}}, {"COLUMNS", {{"Measures:Sales"}}}};
      spec.cells = {{{"", "1"}}, {{"", "2"}}};
      return olap_table(spec);
    }
    Status once() {
      reset_stage();
      Status s = render(element());
      const auto& t = stage().trace;
      const bool opened = std::count(t.begin(), t.end(), "presentation DOCUMENT open") == 1;
      const bool closed = std::count(t.begin(), t.end(), "presentation DOCUMENT close") == (opened ? 1 : 0);
      auto last = std::find_if(t.rbegin(), t.rend(), [](const std::string& l) { return l.rfind("dest", 0) == 0; });
      const bool routed = !opened || (last != t.rend() && *last == "dest MONOSPACE leave_out");
      if (!closed || !routed || model_.frame_depth() != 0 || model_.misuses() != 0 || !open_documents().empty())
        return st::make(0x80008FFEu);  // not a sound failure: the loop reports it
      if (!failed(s) && stage().shown != stage().staged) return st::make(0x80008FFEu);
      return s;
    }
  };
  RenderEnv() {
    fixture.SetUp();
    fixture.adapter();
    EXPECT_EQ(fixture.once(), 0);
  }
  ~RenderEnv() { fixture.TearDown(); }
  Fixture fixture;
};

template <bool Relational>
Status render_once(RenderEnv<Relational>& e) {
  return e.fixture.once();
}

// The data object takes a smaller first row buffer when a large one is
// refused, and a text the client cannot convert is no text: both absorb a
// failure by design, and `once` checks that the rows still came back whole.
// The real server, document and template path keep and drop blocks of their
// own caches around a failure, so blocks are not counted here: what a render
// keeps is checked by TableAdapterTest.RendersKeepNothingBehind.
const FailureCase<RenderEnv<true>> kRelational[] = {
    {"BI.TABLE_ADAPTER relational render", render_once<true>, nullptr, nullptr, true, true}};
YOL_FAILURE_LOOP(RelationalRenderLoop, RenderEnv<true>, kRelational);
const FailureCase<RenderEnv<false>> kOlap[] = {
    {"BI.TABLE_ADAPTER multidimensional render", render_once<false>, nullptr, nullptr, true, true}};
YOL_FAILURE_LOOP(OlapRenderLoop, RenderEnv<false>, kOlap);

}  // namespace
}  // namespace testing_support
