// The report client's life cycle and small services: binding the class
// proxies, one client and one adapter of each class at a time, local frames,
// the current section, margins and transcoding.
#include "client_fixture.h"
#include "host/core/encodings.h"

using namespace testing_support;

namespace {
class ClientLifeTest : public ClientTest {};

TEST_F(ClientLifeTest, BindsTheFortyProxiesInOrderAndReleasesThemAtTheEnd) {
  ASSERT_NE(client(), nullptr);
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int32_t slot : kBoundProxies) expected.push_back({slot, 0});
  EXPECT_EQ(model_.binds(), expected);
  EXPECT_EQ(host_delete(client_), 0);
  client_ = nullptr;
  for (int32_t slot : kBoundProxies) expected.push_back({slot, 1});
  EXPECT_EQ(model_.binds(), expected);
}

TEST_F(ClientLifeTest, AProxyThatRefusesEndsTheBindingAndTheNewFails) {
  model_.fail_bind(53);  // the 22nd of the forty
  const AttributeItem placement = item_ptr(attr::pool, pool_);
  AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table()))};
  Object* c = nullptr;
  EXPECT_EQ(host_new_inst("BI", "GIXClient", &c, &placement, 1, extra), st::make(0x80000000u));
  EXPECT_EQ(c, nullptr);
  ASSERT_GE(model_.binds().size(), 22u);
  EXPECT_EQ(model_.binds()[21], std::make_pair(53, 0));
  EXPECT_EQ(model_.binds()[22].second, 1) << "nothing bound after the refusal; the binding is released";
  // The class keeps no half-made client: the next request binds afresh.
  model_.fail_bind(-1);
  EXPECT_NE(client(), nullptr);
}

TEST_F(ClientLifeTest, OneObjectPerClassUntilItIsDeleted) {
  Object* first = client();
  Object* again = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, pool_);
  FixtureModel other;
  AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(other.table()))};
  ASSERT_EQ(host_new_inst("BI", "GIXClient", &again, &placement, 1, extra), 0);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(other.binds().empty()) << "the second request's items change nothing";
  EXPECT_EQ(data()->adapter.proxy_table, model_.table());

  // An adapter without a proxy table is made without init and deleted without term.
  Object* graph = nullptr;
  AttributeItem plain[] = {item_obj(attr::report_client, first)};
  ASSERT_EQ(host_new_inst("BI", "Graph_Adapter", &graph, &placement, 1, plain), 0);
  Object* graph2 = nullptr;
  ASSERT_EQ(host_new_inst("BI", "Graph_Adapter", &graph2, &placement, 0, nullptr), 0);
  EXPECT_EQ(graph2, graph);
  EXPECT_EQ(host_delete(graph), 0);
  Object* graph3 = nullptr;
  ASSERT_EQ(host_new_inst("BI", "Graph_Adapter", &graph3, &placement, 1, plain), 0);
  EXPECT_EQ(host_delete(graph3), 0);
}

TEST_F(ClientLifeTest, LocalFramesPopDownToARecordedDepth) {
  Object* c = client();
  AttributeItem depth = item_i32(attr::frame_depth, 0);
  ASSERT_EQ(send(c, sel::push_local_frame, depth), 0);
  EXPECT_EQ(item_int(depth), 1);
  // Two more frames, as failed steps would leave them.
  ASSERT_EQ(send(c, sel::push_local_frame, item_i32(attr::frame_capacity, 0)), 0);
  ASSERT_EQ(send(c, sel::push_local_frame), 0);
  EXPECT_EQ(model_.frame_depth(), 3);
  EXPECT_EQ(send(c, sel::pop_local_frame, item_i32(attr::frame_depth, 1)), 0);
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(data()->frame_depth, 0);
  // A pop with nothing pushed pops nothing.
  EXPECT_EQ(send(c, sel::pop_local_frame), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

TEST_F(ClientLifeTest, OutsideARenderNoSectionAndNoMargins) {
  Object* c = client();
  AttributeItem section = item_of(attr::positional, ty::v64);
  section.v.ptr = &section;
  EXPECT_EQ(send(c, sel::get_section, section), 0);
  EXPECT_EQ(section.v.ptr, nullptr);
  AttributeItem margins[4] = {item_of(attr::margin_left, ty::v64), item_of(attr::margin_right, ty::v64),
                              item_of(attr::margin_top, ty::v64), item_of(attr::margin_bottom, ty::v64)};
  for (auto& m : margins) m.v.ptr = &m;
  EXPECT_EQ(send(c, sel::get_attrs, std::span<AttributeItem>(margins)), 0);
  for (auto& m : margins) EXPECT_EQ(m.v.ptr, nullptr) << m.id;
  EXPECT_NE(send(c, sel::set_attrs, item_ptr(attr::margin_left, nullptr)), 0) << "margins are read only";
}

TEST_F(ClientLifeTest, TranscodeIntoTheClientsBufferOrTheCallers) {
  Object* c = client();
  int32_t latin1 = 0;
  ASSERT_EQ(wztxcei("ISO-8859-1", 10, &latin1), 0);
  // A text longer than the buffer grows it and comes back whole.
  const std::string long_text = std::string(300, 'x') + "\xC3\xA9";  // ... é
  AttributeItem out = item_text(attr::converted_text, "");
  ASSERT_EQ(send(c, sel::transcode, item_text(attr::positional, long_text), item_i32(attr::source_encoding, enccode::utf8),
                 item_i32(attr::encoding, latin1), out),
            0);
  EXPECT_EQ(out.text_view(), std::string(300, 'x') + "\xE9");

  // As a string handle when item 153 is not a text.
  AttributeItem handle = item_of(attr::converted_text, ty::v64);
  ASSERT_EQ(send(c, sel::transcode, item_text(attr::positional, "abc"), handle), 0);
  EXPECT_EQ(handle.type, ty::handle);
  EXPECT_EQ(text_of(static_cast<StringHandle>(handle.v.ptr)), "abc");

  // A model text is read as UTF-8 into the caller's buffer.
  ModelNode* n = model_.node("text");
  n->set(104, 14, std::string("\xC3\xA9t\xC3\xA9"));
  char buffer[16] = {};
  AttributeItem caller = item_text(attr::buffer, std::string_view(buffer, 0));
  caller.v.counted.cap = sizeof buffer;
  AttributeItem ref = item_of(attr::positional, ty::v64);
  ref.v.ptr = client_model(data()).ref(104, 14, model_.ref(n));
  ASSERT_EQ(send(c, sel::transcode, ref, item_i32(attr::encoding, latin1), caller), 0);
  EXPECT_EQ(std::string(buffer, caller.v.counted.len), "\xE9t\xE9");
  EXPECT_EQ(model_.unreleased_texts(), 0);

  // Neither output named: refused, nothing converted.
  EXPECT_EQ(send(c, sel::transcode, item_text(attr::positional, "abc"), item_i32(attr::encoding, latin1)),
            st::bad_item);
}

}  // namespace
