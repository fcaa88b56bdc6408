// The rendering walk over a small report: a recording output manager shows
// what the report became; titles, footnotes and host options come back as
// they were, also after a failure.
#include "client_fixture.h"
#include "host/core/options.h"
#include "host/services/titles.h"
#include "yol/include/yol_services.h"

using namespace testing_support;

namespace {
// A function-local static, because the method handlers below are plain functions that get no
// fixture. RenderTest and ClientEnv both use it, so each clears it before a run.
std::vector<std::string>& trace() {
  static std::vector<std::string> t;
  return t;
}
// The string manager handle_text turns handles into text with. SetUp or the ClientEnv constructor
// must set it before a manager method runs, since every name in the trace goes through it.
Object*& trace_strings() {
  static Object* s = nullptr;
  return s;
}
// The add_output that fails (counting from 1; 0: none) and the count so far.
int& fail_at() {
  static int n = 0;
  return n;
}
int& outputs() {
  static int n = 0;
  return n;
}

// An item that is no handle, or a null handle, gives "?", so a wrong argument shows up as a
// differing trace line and the walk goes on.
std::string handle_text(const AttributeItem& it) {
  if (it.type != ty::handle || !it.v.ptr) return "?";
  Status s = 0;
  return yolgstr_copy(trace_strings(), static_cast<StringHandle>(it.v.ptr), &s);
}

// Stands in for the output manager's constructor. The parent constructor makes the object and
// hands it back in made[0]; only then is it answered to the caller and traced, so a failed
// construction leaves no "manager" line.
Status manager_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Items in(n, items);
  std::string name = in.find(attr::name) ? handle_text(*in.find(attr::name)) : "";
  AttributeItem made[] = {item_obj_out(0), item_ptr(attr::pool, in.ptr(attr::task_context) ? nullptr : nullptr)};
  Status s = call_fixed(self, ctx->parent, sel::new_, 1, made);
  if (failed(s)) return s;
  answer_obj(items[0], made[0].v.obj);
  if (AttributeItem* out = in.find(attr::string_manager_out)) answer_obj(*out, trace_strings());
  trace().push_back("manager " + name);
  return 0;
}
// One handler for all the manager's other selectors. A line starts with the selector's name and
// gets the arguments worth checking, as in "region 1,2"; selectors without a branch are recorded
// by name alone.
Status manager_call(Object*, ClassRecord*, int32_t selector, int32_t n, AttributeItem* items, Callable*) {
  Items in(n, items);
  std::string line(wobsels(selector));
  if (selector == sel::dest) line += " " + std::string(in.text(attr::query_name)) + (in.flag(attr::leave_out) ? " left out" : "");
  if (selector == sel::layout_start)
    line += " " + std::to_string(in.i32(attr::layout_rows)) + "x" + std::to_string(in.i32(attr::layout_columns));
  if (selector == sel::region)
    line += " " + std::to_string(in.i32(attr::layout_row)) + "," + std::to_string(in.i32(attr::column));
  // The arguments are read by position: 0 takes the answer, 1 is the object passed in, 2 and 3 are
  // texts. The title is read at this very moment, so the trace shows what the host title was
  // during the walk, not before or after it.
  if (selector == sel::add_output) {
    const std::string name = handle_text(items[2]);
    line += " " + name + " " + handle_text(items[3]) + " title=" + host_title(TitleKind::title, 1);
    trace().push_back(line);
    // The line is recorded before this check, so the failing call is still the last add_output in
    // the trace, and items[0] stays unanswered. The count starts at 1 here, which is why a fail_at
    // of 0 matches no call.
    if (++outputs() == fail_at()) return st::make(0x80001234u);
    answer_obj(items[0], items[1].v.obj);
    return 0;
  }
  // Passed on to the host so that the caller gets a real object. It returns without a trace line,
  // so the expected traces hold no "new_inst".
  if (selector == sel::new_inst) {
    Object* made = nullptr;
    Status s = host_new_inst(in.text(attr::class_package), in.text(attr::class_name), &made, nullptr);
    if (AttributeItem* out = in.find(attr::result_object)) answer_obj(*out, made);
    return s;
  }
  trace().push_back(line);
  return 0;
}
Status quiet(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
// What the element adapter put into its data object: "name=value" of the byte and int scalars.
std::vector<std::string>& scalars() {
  static std::vector<std::string> v;
  return v;
}
// The items come as pairs of name and value, and a last item without a partner is skipped.
// Clearing first means the list holds one scalar_set call only, so a test can send twice and
// compare each result alone.
Status data_scalars(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  scalars().clear();
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const AttributeItem& value = items[i + 1];
    if (value.type == ty::byte) scalars().push_back(handle_text(items[i]) + "=" + std::to_string(value.v.b));
    else if (value.type == ty::i32) scalars().push_back(handle_text(items[i]) + "=" + std::to_string(value.v.i32));
  }
  return 0;
}
// The data object's term hands it over for good: the double deletes it.
Status data_term(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return host_delete(self); }

class RenderTest : public ClientTest {
 protected:
  // The base set-up comes first because strings_ is taken from it. Trace, counters, options and
  // titles outlive a test, so they are put to a known state before the report is built.
  void SetUp() override {
    ClientTest::SetUp();
    trace().clear();
    fail_at() = outputs() = 0;
    trace_strings() = strings_;
    host_options_reset();
    host_titles_reset();
    std::vector<TestMethod> methods = {{sel::new_, manager_new, 0}};
    // Only the selectors listed here reach manager_call; one that the walk newly sends to the
    // manager has to be added to show in the trace.
    for (int32_t s : {sel::dest, sel::group, sel::end_run, sel::page, sel::layout_start, sel::region, sel::layout_end,
                      sel::add_output, sel::end_output, sel::new_inst})
      methods.push_back({s, manager_call, 1});
    add_test_class({"YOL", "MANAGER", "BASE.OBJECT", 16, methods, {}});
    add_test_class({"YOL", "DSUPER", "BASE.OBJECT", 16,
                    {{sel::scalar_set, data_scalars, 1}, {sel::init, quiet, 1}, {sel::term, data_term, 1}}, {}});
  }
  // Options and titles are reset after the base teardown, so nothing it does to them reaches the
  // next test.
  void TearDown() override {
    ClientTest::TearDown();
    host_options_reset();
    host_titles_reset();
  }

  // In these set calls the first number is the slot of a model class and the second a member of
  // it: 55 is sections, 74 bodies and 99 visual elements. The kind given here comes back in the
  // output's name.
  ModelNode* element(const char* kind, const char* id) {
    ModelNode* e = model_.node(id);
    e->view_element = true;
    e->set(99, 22, std::string(kind));
    return e;
  }
  // Gives the element a place in its layout, counted from 1: row 1, column 2 becomes "region 1,2".
  // It returns the element so that calls can be nested in a child list.
  ModelNode* at(ModelNode* e, int32_t row, int32_t column) {
    ModelNode* c = model_.node("constraint");
    c->set(83, 46, row).set(83, 38, column);
    e->set(99, 48, c);
    return e;
  }
  // Only the column count is set. The row count in "layout_start 2x2" is therefore worked out by
  // the walk from the placed children.
  ModelNode* grid(int32_t columns) {
    ModelNode* l = model_.node("layout");
    l->set(84, 10, columns);
    return l;
  }
  // An empty child list is allowed and makes a section that has a body and a grid but nothing to
  // render.
  ModelNode* section(int32_t columns, std::vector<ModelNode*> children) {
    ModelNode* body = model_.node("body");
    body->set(74, 38, grid(columns)).set(74, 15, children);
    ModelNode* s = model_.node("section");
    s->set(55, 31, body);
    return s;
  }
  // Two sections: a text and a two-child container side by side, then a text.
  ModelNode* report_object() {
    ModelNode* container = element("Container", "C");
    // The trace is expected to show one add_output for this container, that of the Text: the Graph
    // yields none, and the container's own grid opens no second layout.
    container->set(116, 43, grid(1)).set(116, 56, std::vector<ModelNode*>{element("Graph", "G"), element("Text", "E2")});
    ModelNode* first = section(2, {at(element("Text", "E1"), 1, 1), at(container, 1, 2)});
    // The kind has 24 characters and the trace keeps the first 15, "AnIdentifierLon". As the only
    // child, without a constraint, it is also rendered without layout_start or region lines.
    ModelNode* second = section(1, {element("AnIdentifierLongerThan15", "L")});
    ModelNode* setup = model_.node("setup");
    // The first page number. It makes config_dest leave NUMBER on, and after the render PAGENO
    // must read 1 again, not 5.
    setup->set(53, 13, int32_t{5});
    report_ = model_.node("report");
    report_->set(9, 48, std::vector<ModelNode*>{first, second}).set(9, 18, setup);
    ModelNode* model = model_.node("model");
    model->set(7, 36, report_);
    for (ModelNode* n : {first, second}) {
      n->set(5, 3, model);
      // Answers 1 when the argument refers to this very section. The reference is turned into its
      // node before comparing, and n is captured by value because the loop variable changes with
      // each section.
      n->set(55, 12, NodeFn([this, n](std::span<const ModelValue> args) {
        ModelValue v{};
        v.byte = model_.node_of(args[0].ref) == n ? 1 : 0;
        return v;
      }));
    }
    sections_ = {first, second};
    ModelNode* object = model_.node("object");
    object->set(5, 3, model);
    model_object_ = object;
    model_node_ = model;
    return object;
  }
  // Both arguments travel as untyped pointers: the reference to the object and the model's
  // function table, whose constness has to be cast away to fit the item.
  Status call(int32_t selector, ModelNode* object) {
    AttributeItem o = item_of(attr::positional, ty::v64), t = item_of(attr::positional, ty::v64);
    o.v.ptr = model_.ref(object);
    t.v.ptr = const_cast<void**>(model_.table());
    return send(client(), selector, o, t);
  }
  ModelNode* report_ = nullptr;
  ModelNode* model_object_ = nullptr;
  ModelNode* model_node_ = nullptr;
  std::vector<ModelNode*> sections_;
};

// "title=" is empty although the tests set "First": the walk takes the host titles away while it
// renders. The second add_output is the ninth entry, and the failure test cuts the list there, so
// a line added or removed before it changes that 9 too.
const std::vector<std::string> kGolden = {
    "manager QuvReport",
    "dest MONOSPACE left out",
    "group",
    "layout_start 2x2",  // the row cursor stands one below the placed row
    "region 1,1",
    "add_output QuvReportText bielem_view title=",
    "end_output",
    "region 1,2",
    "add_output QuvReportText bielem_view title=",
    "end_output",
    "layout_end",
    "end_run",
    "group",
    "add_output QuvReportAnIdentifierLon bielem_view title=",
    "end_output",
    "end_run",
};

TEST_F(RenderTest, AReportBecomesOutputObjectsAndEverythingIsPutBack) {
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "First"), 0);
  ASSERT_EQ(host_title_set(TitleKind::footnote, 2, "Foot"), 0);
  ModelNode* object = report_object();
  // The page set-up switches DATE off here and the render that follows puts it back, so the two
  // checks on DATE belong on either side of the render.
  ASSERT_EQ(call(sel::config_dest, object), 0);
  EXPECT_EQ(host_option_on("NUMBER"), true) << "a first page number keeps NUMBER";
  EXPECT_EQ(host_option_on("DATE"), false);
  ASSERT_EQ(call(sel::render, object), 0);
  EXPECT_EQ(trace(), kGolden);
  EXPECT_EQ(host_title(TitleKind::title, 1), "First");
  EXPECT_EQ(host_title(TitleKind::footnote, 2), "Foot");
  EXPECT_EQ(host_graphics_title(TitleKind::title, 1), "First");
  EXPECT_TRUE(host_option_on("DATE")) << "the host options of the page set-up are put back";
  std::string pageno;
  EXPECT_EQ(xoptcgt("PAGENO", &pageno), 0);
  EXPECT_EQ(pageno, "1");
  // The client must let go of the output manager and of its adapters, and the model's counters
  // must balance: references, frames and texts taken during the walk are given back by its end.
  EXPECT_EQ(data()->adapter.output_manager, nullptr);
  EXPECT_EQ(data()->adapter_count, 0);
  EXPECT_EQ(model_.live_globals(), 0);
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
  EXPECT_EQ(model_.unreleased_texts(), 0);
}

TEST_F(RenderTest, AFailingElementEndsTheWalkButTheLayoutIsClosedAndAllIsPutBack) {
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "First"), 0);
  ModelNode* object = report_object();
  ASSERT_EQ(call(sel::config_dest, object), 0);
  fail_at() = 2;  // the element inside the container
  EXPECT_EQ(call(sel::render, object), st::make(0x80001234u));
  const std::vector<std::string> expected(kGolden.begin(), kGolden.begin() + 9);
  std::vector<std::string> got = trace();
  // Guards the iterator arithmetic below, which would run past the end of a shorter trace.
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 9), expected);
  // There is no end_output, because the failed add_output opened nothing to end. The layout and
  // the run were open and are closed, and the second section does not start.
  EXPECT_EQ(std::vector<std::string>(got.begin() + 9, got.end()), (std::vector<std::string>{"layout_end", "end_run"}));
  EXPECT_EQ(host_title(TitleKind::title, 1), "First");
  EXPECT_TRUE(host_option_on("DATE"));
  EXPECT_EQ(model_.live_globals(), 0);
  EXPECT_EQ(model_.frame_depth(), 0);
}

TEST_F(RenderTest, OneSectionAtATime) {
  ModelNode* object = report_object();
  int32_t catalog_reads = 0;
  ModelNode* catalog = model_.node("catalog");
  // Counts how often the format catalog is asked for and answers with an empty value, so no format
  // is found. The counter is captured by reference and lives only as long as this test.
  catalog->set(43, 16, NodeFn([&catalog_reads](std::span<const ModelValue>) {
    ++catalog_reads;
    return ModelValue{};
  }));
  model_node_->set(7, 19, catalog);
  (void)object;
  // The second section alone: no user formats are defined.
  ASSERT_EQ(call(sel::render_section, sections_[1]), 0);
  EXPECT_EQ(catalog_reads, 0);
  EXPECT_EQ(trace(), (std::vector<std::string>{"manager QuvReport", "dest MONOSPACE left out", "group",
                                               "add_output QuvReportAnIdentifierLon bielem_view title=",
                                               "end_output", "end_run"}));
  // Only the trace is cleared. The read counter runs on from 0, so the 1 expected below comes from
  // the first section alone.
  trace().clear();
  ASSERT_EQ(call(sel::render_section, sections_[0]), 0);
  EXPECT_EQ(catalog_reads, 1) << "the first section defines the formats";
}

TEST_F(RenderTest, TheElementAdapterReadsItsOptionsThroughContinuedLists) {
  Object* manager = nullptr;
  ASSERT_EQ(host_new_inst("YOL", "MANAGER", &manager, nullptr), 0);
  Object* adapter = nullptr;
  AttributeItem extra[] = {item_obj(attr::output_manager_of, manager), item_obj(attr::string_manager, strings_)};
  ASSERT_EQ(host_new_inst("BI", "Element_Adapter", &adapter, nullptr, 2, extra), 0);
  // Justification and fill travel as the character code in a byte, so the expected scalars are
  // numbers: 'L' is 76, 'T' is 84 and 'B' is 66.
  auto byte = [](int16_t id, char c) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = static_cast<int8_t>(c);
    return it;
  };
  AttributeItem none = item_of(attr::positional, ty::v64);
  AttributeItem more[] = {byte(attr::vertical_justify, 'T'), byte(attr::fill, 'B')};
  // The scan takes 'L', goes into the continued list for 'T' and 'B' and does not come back. Had
  // it read the trailing 'R', just would be 82 instead of 76.
  ASSERT_EQ(send(adapter, sel::render, none, byte(attr::horizontal_justify, 'L'), item_list(kContinueList, more, 2),
                 byte(attr::horizontal_justify, 'R')),
            0);
  EXPECT_EQ(scalars(), (std::vector<std::string>{"just=76", "vJust=84", "fill=66", "topSpace=1"}))
      << "the items after the continued list are not read";
  // The same array with a count of 0: neither its two items nor the 'R' behind it is read, so the
  // options are 0. topSpace is 1 both times, as no item here sets it.
  ASSERT_EQ(send(adapter, sel::render, none, item_list(kContinueList, more, 0), byte(attr::horizontal_justify, 'R')), 0);
  EXPECT_EQ(scalars(), (std::vector<std::string>{"just=0", "vJust=0", "fill=0", "topSpace=1"}))
      << "a continued list of no items ends the scan";
  EXPECT_EQ(trace().back(), "end_output");
  // The first argument carries no element, so the output gets the placeholder name.
  EXPECT_NE(std::find(trace().begin(), trace().end(), "add_output _Dummy_ bielem_view title="), trace().end());
  // The adapter was given the manager, so it goes first.
  host_delete(adapter);
  host_delete(manager);
}

TEST_F(RenderTest, AbsentModelPartsAreAbsentNeverACrash) {
  // A null model object: nothing at all.
  EXPECT_EQ(call(sel::render, nullptr), 0);
  // Both calls succeed without even making an output manager, which would have left a "manager"
  // line.
  EXPECT_EQ(call(sel::config_dest, nullptr), 0);
  EXPECT_TRUE(trace().empty());
  // A table whose component left out the classes of sections, bodies and
  // visual elements: the report has nothing to render.
  ModelNode* object = report_object();
  // Taken out after the report is built: the report still lists its two sections, hence two group
  // and end_run pairs, but nothing inside them can be reached.
  for (int32_t slot : {55, 74, 99}) model_.remove_slot(slot);
  EXPECT_EQ(call(sel::render, object), 0);
  EXPECT_EQ(trace(), (std::vector<std::string>{"manager QuvReport", "dest MONOSPACE left out", "group", "end_run",
                                               "group", "end_run"}));
  EXPECT_EQ(model_.misuses(), 0);
  EXPECT_EQ(model_.frame_depth(), 0);
}

TEST_F(RenderTest, PageBreaksAndPlaceholders) {
  ModelNode* object = report_object();
  // Answers by property name: "ALWAYS" for pageBreakAfter and "always " with a trailing blank for
  // any other. The first must count as a break whatever its case, which gives the single "page" at
  // the end of the trace.
  report_->set(33, 48, NodeFn([this](std::span<const ModelValue> args) {
    return model_ref(model_.new_text(model_.text_of(args[0].ref) == "pageBreakAfter" ? "ALWAYS" : "always "));
  }));
  // A third section that renders nothing but has titles gets a placeholder;
  // a fourth with nothing at all gets no output.
  ModelNode* titled = section(1, {});
  ModelNode* holder = model_.node("titles");
  holder->set(70, 16, std::vector<ModelNode*>{model_.node("title")});
  titled->set(55, 5, holder);
  std::vector<ModelNode*> all = sections_;
  all.push_back(titled);
  all.push_back(section(1, {}));
  // Replaces the list report_object filed, so the walk meets the two usual sections first and
  // kGolden still holds as the beginning of the trace.
  report_->set(9, 48, all);
  ASSERT_EQ(call(sel::render, object), 0);
  std::vector<std::string> expected = kGolden;
  // The placeholder is entered with the report's name in front and the loop below rewrites it to
  // plain "_Dummy_", the name the walk gives an output that has no element.
  expected.insert(expected.end(), {"group", "add_output QuvReport_Dummy_ bielem_view title=", "end_output", "end_run",
                                   "group", "end_run", "page"});
  // "always " is not "always": no break before the report.
  for (auto& line : expected)
    if (line == "add_output QuvReport_Dummy_ bielem_view title=") line = "add_output _Dummy_ bielem_view title=";
  EXPECT_EQ(trace(), expected);
}

}  // namespace

#include "support/failure_loop.h"
#include "support/session_env.h"

namespace {
// The client's whole life through the allocation-failure loop: made and bound,
// a page set-up, a style from a rule text, a render of a small report, a
// transcoding, and its deletion.
struct ClientEnv : SessionEnv {
  ClientEnv() {
    host_register_module("quvyolbi", quvyolbi);
    host_register_module("quvoda", quvoda);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    // The manager handlers are shared with RenderTest and read these statics, so they are pointed
    // at this environment's string manager and reset.
    trace_strings() = strings;
    trace().clear();
    fail_at() = outputs() = 0;
    // The texts the render names, in the string stores before the loop: a
    // store keeps what it is given.
    for (const char* t : {"QuvReport", "QuvReportText", "bielem_view", "GIXSHandle", "just", "vJust", "fill",
                          "topSpace", "visualElement", "abc"}) {
      // Each text goes into two stores, the one behind this string manager and the one yoltxt
      // files into.
      yolstxt(strings, t, -1);
      yoltxt(t, -1);
    }
    std::vector<TestMethod> methods = {{sel::new_, manager_new, 0}};
    for (int32_t s : {sel::dest, sel::group, sel::end_run, sel::page, sel::layout_start, sel::region, sel::layout_end,
                      sel::add_output, sel::end_output, sel::new_inst})
      methods.push_back({s, manager_call, 1});
    add_test_class({"YOL", "MANAGER", "BASE.OBJECT", 16, methods, {}});
    // Nothing looks at the scalars here, so scalar_set gets the quiet handler instead of the
    // recording one. The term method still deletes the object, as nobody else would.
    add_test_class({"YOL", "DSUPER", "BASE.OBJECT", 16,
                    {{sel::scalar_set, quiet, 1}, {sel::init, quiet, 1}, {sel::term, data_term, 1}}, {}});
    add_test_class({"TEMPLATE", "STYLE", "BASE.OBJECT", 16,
                    {{sel::set_property, quiet, 1}, {sel::set_style, quiet, 1}},
                    {{attr::tmpl_kind, 0, attraccess::read_write, ty::i32, 0, 0, 0}}});
    pool = wmrpc(0, 1024, 0, session->context);
    build();
  }
  // This body runs before the SessionEnv part is destroyed, so the pool is dropped while its
  // session still exists.
  ~ClientEnv() { xmpoold(pool); }

  // A smaller report than RenderTest's: one section with a Text and a Graph side by side, and a
  // page set-up that asks for landscape.
  void build() {
    auto element = [this](const char* kind, int32_t row, int32_t column) {
      ModelNode* e = model.node(kind);
      e->set(99, 22, std::string(kind));
      ModelNode* c = model.node("constraint");
      c->set(83, 46, row).set(83, 38, column);
      e->set(99, 48, c);
      return e;
    };
    ModelNode* layout = model.node("layout");
    layout->set(84, 10, int32_t{2});
    ModelNode* body = model.node("body");
    body->set(74, 38, layout).set(74, 15, std::vector<ModelNode*>{element("Text", 1, 1), element("Graph", 1, 2)});
    ModelNode* section = model.node("section");
    section->set(55, 31, body);
    ModelNode* setup = model.node("setup");
    setup->set(53, 38, std::string("LANDSCAPE"));
    ModelNode* report = model.node("report");
    report->set(9, 48, std::vector<ModelNode*>{section}).set(9, 18, setup);
    ModelNode* m = model.node("model");
    m->set(7, 36, report);
    object = model.node("object");
    object->set(5, 3, m);
  }

  Object* strings = nullptr;
  Pool* pool = nullptr;
  FixtureModel model;
  ModelNode* object = nullptr;
};

// Each step runs only if the ones before it succeeded, so the loop gets the first failure as it
// was reported.
Status client_main(ClientEnv& e, Object* client) {
  AttributeItem o = item_of(attr::positional, ty::v64), t = item_of(attr::positional, ty::v64);
  o.v.ptr = e.model.ref(e.object);
  t.v.ptr = const_cast<void**>(e.model.table());
  Status s = send(client, sel::config_dest, o, t);
  if (!failed(s)) {
    AttributeItem style = item_obj(attr::positional, nullptr);
    s = send(client, sel::resolve_style, item_text(attr::positional, "{width=2px\n}"), style);
    // Done before the status is looked at, so a style handed out by a call that then failed is
    // deleted as well.
    if (style.v.obj) host_delete(style.v.obj);
  }
  if (!failed(s)) s = send(client, sel::render, o, t);
  if (!failed(s)) {
    AttributeItem out = item_text(attr::converted_text, "");
    s = send(client, sel::transcode, item_text(attr::positional, std::string(40, 'x')), out);
    // Forty plain characters must come back as forty. A call that reports success with a shorter
    // or longer text is turned into a failure here, so a swallowed error does not pass.
    if (!failed(s) && out.text_view().size() != 40) s = st::short_read;
  }
  // A life that reports success must also leave no live model references and no misuse; otherwise
  // it counts as failed. After an earlier failure that status is kept instead.
  if (!failed(s) && (e.model.live_globals() != 0 || e.model.misuses() != 0)) s = st::short_read;
  return s;
}

const FailureCase<ClientEnv> kClientCases[] = {
    {"BI.CLIENT",
     [](ClientEnv& e) {
       // Puts the client into the environment's pool, while the two adapters below are made
       // without a placement. A local is enough, since object_life is done with it before the
       // lambda returns.
       const AttributeItem placement = item_ptr(attr::pool, e.pool);
       return object_life("bi", "gixclient",
                          {item_ptr(attr::proxy_table, const_cast<void**>(e.model.table())),
                           item_obj(attr::string_manager, e.strings)},
                          [&e](Object* c) { return client_main(e, c); }, &placement);
     }},
    {"BI.ELEMENT_ADAPTER", [](ClientEnv&) { return object_life("bi", "element_adapter", {}); }},
    {"BI.TABLE_ADAPTER", [](ClientEnv&) { return object_life("bi", "table_adapter", {}); }},
};
YOL_FAILURE_LOOP(ClientLoop, ClientEnv, kClientCases);

}  // namespace
