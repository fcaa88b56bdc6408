// The manager's thin requests: layout regions and their underflow, data-set
// output and the image-type query with and without a server, predictive
// models restricted to the model destinations, the end of a run, the two
// attributes, and a second manager served by the first while it owns the step.
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

constexpr Status kNoOpenRegion = st::make(0x8000802Au);

// Recording destinations that also take layout regions, elements and pages:
// HLAY is an HTML destination, PLAY a printer.
void add_layout_adapter(const std::string& package) {
  std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                     {sel::set_attrs, adapter_set, 1}};
  for (int32_t s : {sel::add_output, sel::end_output, sel::init, sel::term, sel::directory_start, sel::dirf,
                    sel::presentation, sel::sel, sel::dataset, sel::end_run, sel::refresh, sel::release_context,
                    sel::page, sel::title, sel::layout_start, sel::layout_end, sel::region, sel::element_start,
                    sel::element_end, sel::new_page})
    methods.push_back({s, adapter_call, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
}

class ManagerRequests : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    add_recording_adapter("PMML");
    add_layout_adapter("HLAY");
    add_layout_adapter("PLAY");
  }
  // Runs `body` with the session's server hidden from the manager.
  template <class F>
  void without_server(F body) {
    Object* server = block_->server.object;
    block_->server.object = nullptr;
    body();
    block_->server.object = server;
  }
  std::string query(Object* m) {
    AttributeItem answer = item_i32(0, 0);
    EXPECT_EQ(send(m, sel::query_manager, answer), 0);
    EXPECT_EQ(answer.type, ty::text);
    return std::string(answer.text_view());
  }
};

// Regions nest; a close or an event needs an open region, and a failed one
// leaves the depth where it was.
TEST_F(ManagerRequests, LayoutRegionsCountAndUnderflowFails) {
  Object* m = manager();
  open("HLAY");
  const struct {
    int32_t selector;
    Status status;
  } steps[] = {
      {sel::region, kNoOpenRegion},   {sel::layout_end, kNoOpenRegion}, {sel::layout_start, 0},
      {sel::layout_start, 0},         {sel::region, 0},                 {sel::layout_end, 0},
      {sel::layout_end, 0},           {sel::layout_end, kNoOpenRegion}, {sel::region, kNoOpenRegion},
  };
  for (const auto& step : steps) EXPECT_EQ(wobmth(m, nullptr, step.selector, 0, nullptr), step.status) << step.selector;
  // Only the requests that were accepted reached the destination.
  EXPECT_EQ(calls(sel::layout_start).size(), 2u);
  EXPECT_EQ(calls(sel::layout_end).size(), 2u);
  EXPECT_EQ(calls(sel::region).size(), 1u);
}

// Without a server the depth still guards closes, and opens answer 0 without
// counting (nothing was opened anywhere).
TEST_F(ManagerRequests, LayoutWithoutServerCountsNothing) {
  Object* m = manager();
  without_server([&] {
    EXPECT_EQ(send(m, sel::layout_start), 0);
    EXPECT_EQ(send(m, sel::layout_end), kNoOpenRegion);
  });
}

// A pending page break is taken by the next region: destinations that lay
// out pages get a new page first; the others none.
TEST_F(ManagerRequests, ARegionTakesAPendingPageBreak) {
  Object* m = manager();
  open("HLAY");
  manager_data(m)->page_pending = 1;
  EXPECT_EQ(send(m, sel::layout_start), 0);
  EXPECT_EQ(manager_data(m)->page_pending, 0);
  EXPECT_TRUE(calls(sel::new_page).empty());  // the recording adapter has no style
  EXPECT_EQ(calls(sel::layout_start).size(), 1u);
}

TEST_F(ManagerRequests, ElementsAreBroadcast) {
  Object* m = manager();
  open("HLAY");
  open("PLAY");
  EXPECT_EQ(send(m, sel::element_start, item_i32(0, 7)), 0);
  EXPECT_EQ(send(m, sel::element_end), 0);
  EXPECT_EQ(calls(sel::element_start).size(), 2u);
  EXPECT_EQ(calls(sel::element_end).size(), 2u);
  without_server([&] { EXPECT_EQ(send(m, sel::element_start), 0); });
}

TEST_F(ManagerRequests, DataSetWithoutServerLeavesTheItemsAlone) {
  Object* m = manager();
  AttributeItem name = handle_item(0, "Means");
  const AttributeItem before = name;
  without_server([&] { EXPECT_EQ(send(m, sel::dataset, name), 0); });
  EXPECT_EQ(std::memcmp(&name, &before, sizeof name), 0);
}

// With a server the data-set destination is opened and the request goes on
// with the handle's text; the caller's item comes back as it was.
TEST_F(ManagerRequests, DataSetOpensTheDataSetDestinationAndRestoresItemZero) {
  Object* m = manager();
  AttributeItem name = handle_item(0, "Means");
  const AttributeItem before = name;
  send(m, sel::dataset, name);
  EXPECT_EQ(std::memcmp(&name, &before, sizeof name), 0);
}

// The image type: empty without an HTML destination's bit; with it, our
// default unless a listing is open.
TEST_F(ManagerRequests, QueryAnswersTheImageType) {
  Object* m = manager();
  const struct {
    uint32_t bits;
    bool server;
    const char* answer;
  } cases[] = {
      {0, false, ""},
      {destkind::listing, false, ""},
      {destkind::markup_html, false, "gif"},
      {destkind::markup_html | destkind::listing, false, ""},
      {destkind::markup_html, true, "gif"},  // no HTML adapter open: the default
      {destkind::markup_html | destkind::listing, true, ""},
  };
  const uint32_t saved = block_->options;
  for (const auto& c : cases) {
    block_->options = (saved & ~uint32_t(destkind::markup_html | destkind::listing)) | c.bits;
    if (c.server) EXPECT_EQ(query(m), c.answer) << c.bits;
    else without_server([&] { EXPECT_EQ(query(m), c.answer) << c.bits; });
  }
  block_->options = saved;
}

TEST_F(ManagerRequests, AddModelWithoutModelDestinationDoesNothing) {
  Object* m = manager();
  open("HTML");
  int model = 0;
  EXPECT_EQ(send(m, sel::add_model, item_ptr(0, &model)), 0);
  EXPECT_TRUE(calls(sel::add_output).empty());
  EXPECT_TRUE(conditions().empty());
}

// The model reaches every model destination, however many are open, and
// none of the others; afterwards output goes everywhere again.
TEST_F(ManagerRequests, AddModelReachesOnlyModelDestinations) {
  Object* m = manager();
  open("HTML");
  // More model destinations than a small fixed list would hold; names are
  // matched without regard to case, and a name shorter than the prefix is not one.
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back((i % 2 ? "pmml" : "PMML") + std::to_string(i));
  std::vector<int64_t> models;
  for (const std::string& n : names) models.push_back(open("PMML", {item_text(attr::dest_name, n)}));
  open("PMML", {item_text(attr::dest_name, "PMM")});
  int model = 0;
  EXPECT_EQ(send(m, sel::add_model, item_ptr(0, &model)), 0);
  const auto added = calls(sel::add_output);
  EXPECT_EQ(added.size(), models.size());
  for (const std::string& who : added) EXPECT_EQ(who.rfind("PMML#", 0), 0u) << who;
  // The restriction is lifted: a table goes to the HTML destination too.
  recorder().calls.clear();
  Object* out = add(m, table(m));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(end(m, out), 0);
  const auto later = calls(sel::add_output);
  EXPECT_NE(std::find_if(later.begin(), later.end(), [](const std::string& w) { return w.rfind("HTML#", 0) == 0; }),
            later.end());
}

// A run's end marks unused selection entries and reaches the destinations.
TEST_F(ManagerRequests, EndRunMarksUnusedEntriesAndBroadcasts) {
  Object* m = manager();
  open("HTML");
  ASSERT_EQ(select({item_i32(attr::sense, 0), item_ptr(attr::name, entry({"Never"}))}), 0);
  ASSERT_TRUE(data()->overall.first);
  manager_data(m)->titles_sent = 1;
  EXPECT_EQ(send(m, sel::end_run), 0);
  EXPECT_EQ(manager_data(m)->titles_sent, 0);
  EXPECT_EQ(calls(sel::end_run).size(), 1u);
  EXPECT_EQ(data()->end_of_run, 1);  // the server ran its own first
  EXPECT_EQ(data()->overall.first->used, -1);
}

TEST_F(ManagerRequests, AttributesOfTheGraphDocumentAndTheCurrentLevel) {
  Object* m = manager();
  AttributeItem on = item_flag(attr::graph_document_on, 0);
  ASSERT_EQ(send(m, sel::get_attrs, on), 0);
  EXPECT_EQ(on.p.flag, 0);
  Object* out = add(m, table(m));
  AttributeItem level = item_ptr(attr::current_path_node, nullptr);
  ASSERT_EQ(send(m, sel::get_attrs, level), 0);
  EXPECT_EQ(level.v.ptr, manager_data(m)->current_parent);
  EXPECT_NE(level.v.ptr, nullptr);
  EXPECT_EQ(end(m, out), 0);
}

// A second manager, made in another task while the first owns the step,
// forwards its requests to the first; the first stops serving when the
// second goes away.
TEST_F(ManagerRequests, ASecondManagerForwardsWhileTheFirstOwnsTheStep) {
  Object* first = manager();
  open("HTML");
  ASSERT_EQ(send(first, sel::lockit), 0);
  TaskContext* other = nullptr;
  ASSERT_EQ(xytrcrt(session_->context, "OTHER", 5, 0, &other), 0);
  ASSERT_NE(other, nullptr);
  host_set_procedure_name(other, "YPROC");
  Object* second = nullptr;
  ASSERT_EQ(host_new_inst("yol", "manager", &second, nullptr, 1,
                          std::array{item_ptr(attr::task_context, other)}.data()),
            0);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(manager_data(second)->forwarding, 1);
  EXPECT_EQ(manager_data(first)->forward_to.object, second);
  EXPECT_EQ(manager_data(first)->procedure_state, -1);
  // A forwarded request moves the first manager's state.
  manager_data(first)->layout_depth = 0;
  EXPECT_EQ(send(second, sel::dest), 0);
  Object* out = add(second, table(second));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(end(second, out), 0);
  EXPECT_EQ(manager_data(second)->procedure_state, 0);  // it never started a level of its own
  EXPECT_EQ(manager_data(first)->procedure_state, 1);
  // The first manager's level is named after the second's procedure.
  EXPECT_NE(std::find(recorder().levels.begin(), recorder().levels.end(), "+Yproc"), recorder().levels.end());
  ASSERT_EQ(host_delete(second, 1, std::array{item_flag(attr::delete_principal, 1)}.data()), 0);
  EXPECT_EQ(manager_data(first)->forward_to.object, nullptr);
  EXPECT_EQ(manager_data(first)->procedure_state, -1);
  EXPECT_EQ(send(first, sel::unlock), 0);
  host_context_end(other);
}

// A manager with a level of its own lends it out while it serves a second
// one and has it back when the second goes: its next output is placed under
// its own procedure again, in its own texts.
TEST_F(ManagerRequests, AServedManagerHasItsOwnLevelBackAfterwards) {
  Object* first = manager();
  open("HTML");
  Object* before = add(first, table(first, "Before"));
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(end(first, before), 0);
  ManagerData* d = manager_data(first);
  OutputPathNode* own_level = d->procedure_node;
  Object* own_strings = d->string_manager;
  ASSERT_EQ(send(first, sel::lockit), 0);
  TaskContext* other = nullptr;
  ASSERT_EQ(xytrcrt(session_->context, "OTHER", 5, 0, &other), 0);
  host_set_procedure_name(other, "YPROC");
  Object* second = nullptr;
  ASSERT_EQ(host_new_inst("yol", "manager", &second, nullptr, 1,
                          std::array{item_ptr(attr::task_context, other)}.data()),
            0);
  Object* lent = add(second, table(second, "Lent"));
  ASSERT_NE(lent, nullptr);
  EXPECT_NE(d->procedure_node, own_level);
  EXPECT_EQ(d->string_manager, yolilcb(other, tcbkind::procedure)->string_manager);
  ASSERT_EQ(end(second, lent), 0);
  ASSERT_EQ(host_delete(second, 1, std::array{item_flag(attr::delete_principal, 1)}.data()), 0);
  EXPECT_EQ(d->procedure_node, own_level);
  EXPECT_EQ(d->string_manager, own_strings);
  recorder().levels.clear();
  Object* after = add(first, table(first, "After"));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(end(first, after), 0);
  EXPECT_TRUE(conditions().empty());
  EXPECT_EQ(send(first, sel::unlock), 0);
  host_context_end(other);
}

}  // namespace
