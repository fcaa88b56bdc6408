#include <gtest/gtest.h>

#include <vector>

#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

using namespace testing_support;

namespace {
ClassRecord* g_seen_context = nullptr;
int32_t g_seen_selector = 0;

Status record_call(Object*, ClassRecord* ctx, int32_t selector, int32_t, AttributeItem*, Callable*) {
  g_seen_context = ctx;
  g_seen_selector = selector;
  return 7;
}

Status other_call(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 9; }

// A `new` that answers in the caller's item 10, then makes the instance.
Status answering_new(Object* self, ClassRecord* ctx, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == 10) items[i].v.i32 = 77;
  return call_fixed(self, ctx->parent, selector, count, items);
}

class ClassSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    add_test_class({"TST", "A", "BASE.OBJECT", 16, {{900, record_call}, {903, record_call}}, {}});
    add_test_class({"TST", "B", "TST.A", 16, {{904, other_call}}, {}});
    add_test_class({"TST", "C", "TST.B", 16, {{901, nullptr}, {903, nullptr}}, {}});
  }
  void TearDown() override {
    host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
  }
  Object* make(const char* cls) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("tst", cls, &o, nullptr), 0);
    return o;
  }
  Session* session_ = nullptr;
};

TEST_F(ClassSystem, DispatchReachesGrandparentWithItsContext) {
  Object* c = make("c");
  ClassRecord* a = nullptr;
  ASSERT_EQ(host_find_class("tst", "a", &a), 0);
  EXPECT_EQ(send(c, 900), 7);
  EXPECT_EQ(g_seen_context, a);
  EXPECT_EQ(g_seen_selector, 900);
  EXPECT_EQ(c->cls->layout->name, "TST.C");
  host_delete(c);
}

TEST_F(ClassSystem, DeclaredOnlySelectors) {
  Object* c = make("c");
  // Declared by C, implemented nowhere: answers 0.
  EXPECT_EQ(send(c, 901), 0);
  // Declared by C without a routine, implemented by A: A's routine runs.
  EXPECT_EQ(send(c, 903), 7);
  // Declared nowhere in the chain.
  EXPECT_EQ(send(c, 902), st::no_method);
  // Starting the walk at a given class skips the levels below it.
  ClassRecord* b = nullptr;
  ASSERT_EQ(host_find_class("tst", "b", &b), 0);
  EXPECT_EQ(send_to(c, b, 904), 9);
  EXPECT_EQ(send_to(c, b->parent, 904), st::no_method);
  host_delete(c);
}

TEST_F(ClassSystem, RoutinesBoundAfterTheClassIsBuiltAreTheOnesCalled) {
  // Selectors low and high, one the class has an entry for already (900,
  // copied in from A) and ones it has none of, one past every entry it has.
  Object* c = make("c");
  Callable* later = nullptr;
  ASSERT_EQ(virv2g(other_call, &later, 0, nullptr), 0);
  for (int32_t selector : {900, 902, 1000, 1023, 1024, 3000}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(send(c, selector), selector == 900 ? 7 : st::no_method);
    ASSERT_EQ(xobasse(nullptr, selector, later, 1, c->cls), 0);
    EXPECT_EQ(send(c, selector), 9);
  }
  // A routine swapped into an entry in place is the one called.
  ClassRecord* a = nullptr;
  ASSERT_EQ(host_find_class("tst", "a", &a), 0);
  EXPECT_EQ(send(c, 903), 7);
  for (MethodEntry* e = c->cls->buckets[903 & c->cls->hash_mask]; e; e = e->next)
    if (e->selector == 903) e->callable = later;
  EXPECT_EQ(send(c, 903), 9);
  EXPECT_EQ(send_to(c, a, 903), 7);  // the ancestor's own entry is its own
  EXPECT_EQ(send(c, -1), st::no_method);
  host_delete(c);
}

TEST_F(ClassSystem, UnknownClassAnswersNotFoundWithSubstitutions) {
  Object* o = nullptr;
  EXPECT_TRUE(status_is(host_new_inst("tst", "nosuch", &o, nullptr), st::class_not_found));
  EXPECT_EQ(o, nullptr);
}

TEST_F(ClassSystem, MissingModuleIsALogLineNotACrash) {
  std::string log;
  host_log_capture(&log);
  host_catalog_route("zz", "", "nosuchmodule");
  Object* o = nullptr;
  Status s = host_new_inst("zz", "thing", &o, nullptr);
  host_log_capture(nullptr);
  EXPECT_TRUE(status_is(s, st::class_not_found));
  EXPECT_NE(log.find("ERROR: Module nosuchmodule could not be loaded"), std::string::npos) << log;
  xprrlog(0, s);  // the caller reports it with the substitutions the lookup set
}

TEST_F(ClassSystem, NewInstHandsBackWhatTheClassAnswers) {
  add_test_class({"TST", "N", "BASE.OBJECT", 16, {{sel::new_, answering_new, 0}}, {}});
  AttributeItem items[] = {item_text(attr::class_package, "tst"), item_i32(10, 0), item_text(attr::class_name, "n"),
                           item_obj_out(attr::result_object)};
  ASSERT_EQ(send(xobinit(host_current_context()), sel::new_inst, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(items[1].v.i32, 77);
  ASSERT_NE(items[3].v.obj, nullptr);
  host_delete(items[3].v.obj);
}

TEST_F(ClassSystem, PlacementPoolAndDeleteFreesTheInstance) {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  AttributeItem placement = item_ptr(attr::pool, pool);
  Object* o = nullptr;
  ASSERT_EQ(host_new_inst("tst", "b", &o, &placement), 0);
  EXPECT_EQ(o->pool, pool);
  EXPECT_EQ(pool->live_bytes, static_cast<int64_t>(sizeof(Object)) + 16);
  ObjectRef ref{};
  obj_ref_link(&ref, o);
  EXPECT_EQ(host_delete(o), 0);
  EXPECT_EQ(ref.object, nullptr);  // references are cleared on delete
  EXPECT_EQ(pool->live_bytes, 0);
  xmpoold(pool);
}

// The references still chained to an object, newest first.
std::vector<ObjectRef*> chained(const Object* o) {
  std::vector<ObjectRef*> out;
  for (ObjectRef* r = o->references; r; r = r->link) out.push_back(r);
  return out;
}

TEST_F(ClassSystem, ReferencesUnlinkInAnyOrderAndTheRestAreClearedOnDelete) {
  // Which of four references (linked 0 to 3) go, in order, before the object is deleted.
  const std::vector<std::vector<int>> cases = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 2}, {2, 0, 3}, {3}, {0}, {}, {1, 3, 0, 2},
  };
  for (const auto& order : cases) {
    SCOPED_TRACE(::testing::PrintToString(order));
    Object* o = make("b");
    ObjectRef refs[4] = {};
    for (ObjectRef& r : refs) obj_ref_link(&r, o);
    std::vector<ObjectRef*> expected = {&refs[3], &refs[2], &refs[1], &refs[0]};
    for (int k : order) {
      obj_ref_unlink(&refs[k]);
      std::erase(expected, &refs[k]);
      EXPECT_EQ(refs[k].object, nullptr);
      EXPECT_EQ(chained(o), expected);
      obj_ref_unlink(&refs[k]);  // a cleared reference is left as it is
      EXPECT_EQ(chained(o), expected);
    }
    // A reference linked after some went joins at the head.
    ObjectRef late{};
    obj_ref_link(&late, o);
    expected.insert(expected.begin(), &late);
    EXPECT_EQ(chained(o), expected);
    EXPECT_EQ(host_delete(o), 0);
    for (ObjectRef* r : expected) EXPECT_EQ(r->object, nullptr);
    for (ObjectRef& r : refs) EXPECT_EQ(r.object, nullptr);
  }
}

TEST_F(ClassSystem, DeclaredAttributesByOffsetFlagBitsAndUnknownIds) {
  constexpr int16_t kCounter = 10;  // the test class's int32 attribute
  add_test_class({"TST",
                  "D",
                  "BASE.OBJECT",
                  16,
                  {},
                  {{10, 0, attraccess::read_write, ty::i32, 0, 0, 0},
                   {11, 4, attraccess::read_write, ty::flag, 0, 0, 0},
                   {12, 4, attraccess::read_write, ty::flag, 9, 0, 0}}});
  Object* d = make("d");
  AttributeItem set[] = {item_i32(kCounter, 42), item_flag(11, 1), item_flag(12, 1)};
  EXPECT_EQ(send(d, sel::set_attrs, set), 0);
  const auto* bytes = static_cast<const uint8_t*>(obj_data(d, d->cls)) + 4;
  EXPECT_EQ(bytes[0], 0x80);  // bit 0 is the top bit of the first byte
  EXPECT_EQ(bytes[1], 0x40);  // bit 9 is 0x40 of the second byte
  AttributeItem get[] = {item_of(10, ty::i32), item_of(12, ty::flag), item_i64(77, 5)};
  EXPECT_TRUE(status_is(send(d, sel::get_attrs, get), st::attr_not_set));
  EXPECT_EQ(get[0].v.i32, 42);
  EXPECT_EQ(get[1].p.flag, 1);
  EXPECT_TRUE(status_is(get[2].status, st::attr_not_set));
  EXPECT_EQ(get[2].v.i64, 0);  // the value area of an unknown attribute is cleared
  host_delete(d);
}

TEST(ClassModules, LoadsTheMainModuleByName) {
  Session* s = host_session_begin("T");
  ClassRecord* rec = nullptr;
  ASSERT_EQ(host_find_class("YOL", "Yol", &rec), 0);
  EXPECT_EQ(rec->layout->name, "YOL.YOL");
  EXPECT_EQ(rec->parent->layout->name, "BASE.OBJECT");
  host_session_end(s);
  host_classes_reset();
}
}  // namespace
