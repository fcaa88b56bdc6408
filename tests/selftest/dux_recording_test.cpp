// The dux frame against a recording manager and factoid: the first failing
// call ends the case, the objects in hand are deleted (the factoid before the
// manager), and the later factoids are never made.
#include <string>
#include <vector>

#include "dsup/class_roster.h"
#include "selftest_fixture.h"

namespace testing_support {
namespace {

// Stands in recording methods for the manager and factoid classes, then runs two cases by name and
// compares the whole event list in order. SetUp registers the duxrec module and routes both yol
// names to it, so a class lookup reaches the setups below and their method tables. The event list
// and the add counter are shared by all methods and outlive a test, so SetUp resets them each
// time.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// Counts adds across all factoids of a run, not per factoid.
int g_adds = 0;
int g_fail_at = 3;  // the add that fails, 0 none
constexpr Status kRefused = st::make(0x80008021u);

// Items 0 and 1 name the class to create and item 2 receives the object, hence the count check
// first. The event is pushed only after creation succeeds.
Status rec_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  Object* o = nullptr;
  const Status s = host_new_inst(items[0].text_view(), items[1].text_view(), &o, nullptr);
  if (failed(s)) return s;
  items[2].v.obj = o;
  events().push_back("new " + std::string(items[1].text_view()));
  return 0;
}

Status rec_add(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  events().push_back("add");
  // The count rises before the comparison, so with 3 the first two adds answer 0 and the third is
  // refused. With 0 nothing matches, as the count is at least 1 here.
  return ++g_adds == g_fail_at ? kRefused : 0;
}

Status rec_term(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  events().push_back("term");
  return 0;
}

Status rec_set(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

template <const char* Name>
Status rec_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  events().push_back(std::string("delete ") + Name);
  // Passes the call on to the parent of the class that owns this method, so the inherited delete
  // still runs after the event is noted.
  return call_fixed(self, context->parent, selector, count, items);
}
constexpr char kManager[] = "manager";
constexpr char kFactoid[] = "factoid";
const char* const kModules[] = {"DUXREC  "};

Status manager_setup(ClassRequest* r) {
  static constexpr Method kMethods[] = {{sel::new_inst, rec_new_inst, Bind::instance},
                                        {sel::delete_, rec_delete<kManager>, Bind::instance}};
  return setup_class(r, {"YOL", "MANAGER", "TEST.XOBTEST", kModules}, kMethods);
}
Status factoid_setup(ClassRequest* r) {
  static constexpr Method kMethods[] = {{sel::add, rec_add, Bind::instance},
                                        {sel::term, rec_term, Bind::instance},
                                        {sel::set_attrs, rec_set, Bind::instance},
                                        {sel::delete_, rec_delete<kFactoid>, Bind::instance}};
  return setup_class(r, {"YOL", "FACTOID", "TEST.XOBTEST", kModules}, kMethods);
}
constexpr ClassEntry kClasses[] = {{nullptr, "manager", manager_setup}, {nullptr, "factoid", factoid_setup}};
Status duxrec(int32_t flag, ClassRequest** request) {
  return dsup_class_lookup(kClasses, flag, request, "DUXREC", NullRequest::reported);
}

class DuxRecording : public SelftestTest {
 protected:
  void SetUp() override {
    SelftestTest::SetUp();
    host_register_module("duxrec", duxrec);
    host_catalog_route("yol", "manager", "duxrec");
    host_catalog_route("yol", "factoid", "duxrec");
    events().clear();
    g_adds = 0;
    g_fail_at = 3;
  }
};

TEST_F(DuxRecording, TheThirdAddOfTheFirstFactoidEndsTheCase) {
  run("duxfactoid");
  // No "term" appears, because the refused third add skips it. The manager's own creation does not
  // go through rec_new_inst, so it leaves no event.
  const std::vector<std::string> expected = {"new factoid", "add", "add", "add", "delete factoid", "delete manager"};
  EXPECT_EQ(events(), expected);
  EXPECT_TRUE(has_line("NOTE: Test 'duxfactoid' returned a non zero RC.")) << log_;
}

TEST_F(DuxRecording, FactoidsAreTermedAndDeletedOneAfterTheOther) {
  g_fail_at = 0;
  run("duxfactoid4");
  std::vector<std::string> expected;
  // Eight adds, then three: 11 events for the first factoid, 6 for the second and the manager's
  // delete make 18.
  for (int facts : {8, 3}) {
    expected.push_back("new factoid");
    expected.insert(expected.end(), static_cast<size_t>(facts), "add");
    expected.insert(expected.end(), {"term", "delete factoid"});
  }
  expected.push_back("delete manager");
  EXPECT_EQ(events(), expected);
  EXPECT_TRUE(lines_with("NOTE: Test").empty()) << log_;
}

}  // namespace
}  // namespace testing_support
