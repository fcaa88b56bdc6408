// The output manager and the output object: one manager per task, the
// procedure level's name, add_output and end_output with their failure
// convention (the log and the step's conditions tell, the status is 0).
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

// Adds nothing to ManagerSession; it only gives these tests a suite name of their own.
class Manager : public ManagerSession {};

// Asking twice in one task yields the same object with a second reference. The block is fetched
// once and read after both deletes, so the test also relies on it outliving the manager it names
// as principal.
TEST_F(Manager, OneManagerPerTaskCountedByReference) {
  Object* first = manager();
  Object* second = manager();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  TaskControlBlock* block = yolilcb(session_->context, tcbkind::procedure);
  ASSERT_EQ(host_delete(first), 0);
  EXPECT_EQ(block->principal, first);  // one reference is left
  ASSERT_EQ(host_delete(first), 0);
  EXPECT_EQ(block->principal, nullptr);
  forget(first);

  // The same two references again, but one delete carrying delete_principal = 1 ends the manager
  // at once, where plain deletes needed two.
  Object* again = manager();
  manager();  // two references
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  ASSERT_EQ(host_delete(again, 1, &forced), 0);
  EXPECT_EQ(yolilcb(session_->context, tcbkind::procedure)->principal, nullptr);
  forget(again);
}

// A manager that cannot connect fails after it became the task's principal
// object: the task's block must not keep pointing at it.
TEST_F(Manager, AFailedNewLeavesNoPrincipalBehind) {
  ASSERT_NE(strings(), nullptr);  // the task's block exists first
  Object* server = block_->server.object;
  block_->server.object = nullptr;  // no server: no connection number
  Object* m = nullptr;
  const Status s = host_new_inst("yol", "manager", &m, nullptr);
  // The server goes back before the checks, because manager() below has to connect through it.
  block_->server.object = server;
  EXPECT_EQ(s, manstatus::not_connected);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(yolilcb(session_->context, tcbkind::procedure)->principal, nullptr);
  Object* working = manager();  // the next request makes a manager afresh
  ASSERT_NE(working, nullptr);
  // A count of 1 shows that the failed attempt left no reference behind.
  EXPECT_EQ(manager_data(working)->references, 1);
}

// Each case sets the procedure name first, then makes a manager and adds a table before the
// level's name is read. An empty name becomes Application, XPROC keeps one capital, and the
// 40-letter name is cut to 31 characters.
TEST_F(Manager, ProcedureLevelNames) {
  const struct {
    const char* given;
    const char* level;
  } cases[] = {
      {"", "Application"},
      {"XPROC", "Xproc"},
      {"tabulate", "TABULATE"},  // listed names keep the table's spelling
      {"DataStep", "DataStep"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN", "Abcdefghijklmnopqrstuvwxyzabcde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    host_set_procedure_name(session_->context, c.given);
    Object* m = manager();
    ASSERT_NE(add(m, table(m)), nullptr);
    const ProcedureName& p = manager_data(m)->procedure;
    // The text is taken by its stored length, so the check needs no terminator.
    EXPECT_EQ(std::string(p.text, static_cast<size_t>(p.length)), c.level);
    // Without the forced end the next manager() would hand back this same manager with one more
    // reference instead of a new one.
    AttributeItem forced = item_flag(attr::delete_principal, 1);
    host_delete(m, 1, &forced);
    forget(m);
  }
}

// Nothing but the data object supplies a name here, so "Means" has to turn up twice: as the
// output's own name and as its path node, whose parent is the procedure level Xproc.
TEST_F(Manager, AddOutputWithTwoItemsUsesTheDataObjectsName) {
  open("HTML");
  Object* m = manager();
  Object* data_object = table(m, "Means");
  Object* output = add(m, data_object);
  ASSERT_NE(output, nullptr);
  // This is the plain case, where the output lives in the manager's pool. The tests below cover
  // the items that give it another pool.
  EXPECT_EQ(output->pool, manager_data(m)->manager_pool);
  OutputInterface out{};
  ASSERT_EQ(send(output, sel::export_interface, item_ptr(0, &out)), 0);
  EXPECT_EQ(yolgstr_copy(strings(), out.name), "Means");
  EXPECT_EQ(out.data, data_object);
  EXPECT_EQ(out.templ, nullptr);
  ASSERT_NE(out.path_node, nullptr);
  EXPECT_STREQ(output_path_name(static_cast<OutputPathNode*>(out.path_node)), "Means");
  EXPECT_EQ(std::string(output_path_name(static_cast<OutputPathNode*>(out.path_node)->parent)), "Xproc");
  EXPECT_EQ(calls(sel::add_output), std::vector<std::string>{"HTML#1"});
  // Read while the output is still open: the manager reports 1 before end_output is sent.
  AttributeItem added = item_of(attr::output_added, ty::i32);
  ASSERT_EQ(send(m, sel::get_attrs, added), 0);
  EXPECT_EQ(added.v.i32, 1);
  EXPECT_EQ(end(m, output), 0);
  EXPECT_EQ(calls(sel::end_output), std::vector<std::string>{"HTML#1"});
  EXPECT_TRUE(conditions().empty());
}

TEST_F(Manager, AddOutputWithoutANameIsLoggedAndAnswersZero) {
  open("HTML");
  Object* m = manager();
  // Starts at -1 so that the 0 checked below must have been written by the request.
  Status s = -1;
  Object* output = add(m, table(m, ""), {}, &s);
  EXPECT_EQ(s, 0);
  EXPECT_NE(output, nullptr);  // made before the name was checked
  EXPECT_NE(log_.find(host_status_message(outstatus::no_name)), std::string::npos) << log_;
  // Since the status is 0, the one failure condition and the log line are what tell a caller that
  // the output never reached a destination.
  EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
  EXPECT_TRUE(calls(sel::add_output).empty());
  // The object stays registered with the manager, whose end releases it.
}

// Too few items for add_output is the caller's error and comes back as a status, unlike failures
// met during the work, which are logged and answered with 0. end_output is lenient: a null object
// or no item at all is accepted.
TEST_F(Manager, RequestsWithTooFewItems) {
  Object* m = manager();
  AttributeItem only = item_obj_out(0);
  EXPECT_EQ(send(m, sel::add_output, only), manstatus::too_few_items);
  EXPECT_EQ(send(m, sel::end_output, item_obj(0, nullptr)), 0);  // an empty item 0 ends nothing
  EXPECT_EQ(send(m, sel::end_output), 0);
}

// Both no_path and under_group move the output out of the manager's pool and leave note_holder
// empty. With no_path the exported interface has no path node either.
TEST_F(Manager, OwnPoolsAndGroupLevels) {
  open("HTML");
  Object* m = manager();
  Object* apart = add(m, table(m, "Apart"), {item_flag(attr::no_path, 1)});
  ASSERT_NE(apart, nullptr);
  EXPECT_NE(apart->pool, manager_data(m)->manager_pool);
  OutputInterface out{};
  send(apart, sel::export_interface, item_ptr(0, &out));
  EXPECT_EQ(out.path_node, nullptr);
  EXPECT_EQ(manager_data(m)->note_holder.object, nullptr);
  EXPECT_EQ(end(m, apart), 0);
  Object* grouped = add(m, table(m, "Grouped"), {item_flag(attr::under_group, 1)});
  ASSERT_NE(grouped, nullptr);
  EXPECT_NE(grouped->pool, manager_data(m)->manager_pool);
  EXPECT_EQ(manager_data(m)->note_holder.object, nullptr);
  EXPECT_EQ(end(m, grouped), 0);
  EXPECT_TRUE(conditions().empty());
}

TEST_F(Manager, APendingPageBreakGoesBeforeTheOutput) {
  open("HTML");
  Object* m = manager();
  ASSERT_EQ(send(m, sel::page), 0);
  EXPECT_TRUE(calls(sel::page).empty());  // only marked
  Object* output = add(m, table(m));
  std::vector<std::string> order;
  for (const auto& c : recorder().calls) {
    // The selector follows the first blank of a recorded call, so three characters are taken from
    // there. Other calls are dropped, leaving just the relative order of these two.
    const std::string selector = c.substr(c.find(' ') + 1, 3);
    if (selector == "435" || selector == "422") order.push_back(selector);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"435", "422"}));
  end(m, output);
}

TEST_F(Manager, KeepingThePoolAtTheEnd) {
  Object* m = manager();
  // The test owns this pool: end must release the output without deleting the pool, and the test
  // deletes it itself at the bottom.
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  Object* output = add(m, table(m), {item_ptr(attr::pool, pool)});
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->pool, pool);
  EXPECT_EQ(end(m, output), 0);
  EXPECT_NE(pool_alloc(pool, 8), nullptr);  // the caller's pool is still there
  xmpoold(pool);
}

TEST_F(Manager, CountedSelectionsCountDown) {
  open("HTML");
  Object* m = manager();
  OutputPathNode* counted = entry({"Means"}, 2);
  counted->flags |= pathflag::counted;
  ASSERT_EQ(select({item_i32(attr::sense, 0), item_ptr(attr::name, counted)}), 0);
  ASSERT_TRUE(data()->overall.first);
  data()->overall.any_counted = 1;
  // The count is watched on the path the server's selection holds, not through the local pointer.
  OutputPathNode* bottom = data()->overall.first->path;
  const int32_t start = bottom->count;
  // Each matching output takes one off the count, which stops at zero: a start of 2 gives 1 then
  // 0, a start of 1 gives 0 twice.
  for (int32_t expected : {start - 1, start - 2}) {
    Object* output = add(m, table(m, "Means"));
    EXPECT_EQ(bottom->count, std::max(expected, 0));
    end(m, output);
  }
}

// Item 0 may be a number or a name. A miss still answers 0 and leaves the result object null, so
// callers must test the object and not the status.
TEST_F(Manager, GetOdaByNumberAndName) {
  const int64_t id = open("HTML");
  Object* m = manager();
  AttributeItem by_number[] = {item_i64(0, id), item_obj_out(0)};
  ASSERT_EQ(send(m, sel::get_oda, std::span<AttributeItem>(by_number)), 0);
  EXPECT_NE(by_number[1].v.obj, nullptr);
  AttributeItem none[] = {item_i64(0, -1), item_obj_out(0)};
  ASSERT_EQ(send(m, sel::get_oda, std::span<AttributeItem>(none)), 0);
  EXPECT_EQ(none[1].v.obj, nullptr);
  AttributeItem unknown[] = {item_text(0, "NOPE"), item_obj_out(0)};
  ASSERT_EQ(send(m, sel::get_oda, std::span<AttributeItem>(unknown)), 0);
  EXPECT_EQ(unknown[1].v.obj, nullptr);
}

// The items before the separator tell the manager what to make and where to put it; those behind
// it go to the new object, as the label read back shows.
TEST_F(Manager, NewInstAppliesItemsBehindTheSeparator) {
  Object* m = manager();
  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          handle_item(attr::label, "A label")};
  ASSERT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(make)), 0);
  ASSERT_NE(make[2].v.obj, nullptr);
  AttributeItem label = item_of(attr::label, ty::handle);
  ASSERT_EQ(send(make[2].v.obj, sel::get_attrs, label), 0);
  EXPECT_EQ(yolgstr_copy(strings(), static_cast<StringHandle>(label.v.ptr)), "A label");
  // The object made this way is the caller's to delete.
  host_delete(make[2].v.obj);
  // An unknown class is reported by the status, unlike the unknown destination in the test above.
  AttributeItem unknown[] = {item_text(0, "yol"), item_text(0, "nothing"), item_obj_out(0)};
  EXPECT_EQ(send(m, sel::new_inst, std::span<AttributeItem>(unknown)), st::class_not_found);
  for (const char* name : {"factoid", "matrix"}) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("yol", name, &cls), 0) << name;  // described for the manager
  }
}

}  // namespace
