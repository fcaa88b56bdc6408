// The output object's own requests through the manager: forcing the end of
// its data, an end that fails (the object stays until the manager goes), no
// document path without a graph document, the output trace lines, notes and
// the column mask. The document path from the real graph document:
// tests/destinations/document/graph_road_store_test.cpp.
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

std::vector<int32_t>& finals() {
  static std::vector<int32_t> f;
  return f;
}

// A reader of a table that records the final code of every delivery.
Status reader_process(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  finals().push_back(item_int(items[2]));
  return 0;
}

class OutputObject : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    finals().clear();
    add_test_class({"TST", "READER", "BASE.OBJECT", 8, {{sel::process_data, reader_process, 1}}, {}});
    open("HTML");
    m_ = manager();
  }
  void TearDown() override {
    if (reader_) host_delete(reader_);
    ManagerSession::TearDown();
  }
  void read(Object* table) {
    ASSERT_EQ(host_new_inst("tst", "reader", &reader_, nullptr), 0);
    AttributeItem transfer = item_of(attr::transfer, ty::pointer);
    ASSERT_EQ(send(table, sel::init_transfer, transfer, item_obj(attr::reader, reader_),
                   item_i32(attr::callback, sel::process_data)),
              0);
  }
  Object* m_ = nullptr;
  Object* reader_ = nullptr;
};

// A data class has no request 530: forcing the end must still end the data
// (its readers get their final call) and the output.
TEST_F(OutputObject, ForceEndsTheDataAndTheOutput) {
  Object* table_object = table(m_);
  read(table_object);
  Object* output = add(m_, table_object);
  ASSERT_NE(output, nullptr);
  ObjectRef alive{};
  obj_ref_link(&alive, output);
  ASSERT_EQ(send(table_object, sel::put), 0);
  EXPECT_EQ(send(output, sel::force, item_obj(0, m_)), 0);
  EXPECT_EQ(finals(), std::vector<int32_t>{3});
  EXPECT_EQ(alive.object, nullptr) << "the output was ended";
  EXPECT_EQ(calls(sel::end_output), std::vector<std::string>{"HTML#1"});
  obj_ref_unlink(&alive);
}

TEST_F(OutputObject, ForcingAnEndedTableOnlyEndsTheOutput) {
  Object* table_object = table(m_);
  read(table_object);
  Object* output = add(m_, table_object);
  ASSERT_EQ(send(table_object, sel::term), 0);
  finals().clear();
  EXPECT_EQ(send(output, sel::force, item_obj(0, m_)), 0);
  EXPECT_TRUE(finals().empty());
  EXPECT_EQ(calls(sel::end_output), std::vector<std::string>{"HTML#1"});
}

// An end that fails is logged, raises the step's condition and answers 0; the
// object stays alive and registered, and the manager's end releases it.
TEST_F(OutputObject, AFailedEndLeavesTheObjectToTheManager) {
  Object* output = add(m_, table(m_));
  ASSERT_NE(output, nullptr);
  ObjectRef alive{};
  obj_ref_link(&alive, output);
  EXPECT_EQ(end(m_, output, {item_obj(attr::first_notes, nullptr)}), 0);  // a note that is no object
  EXPECT_EQ(conditions(), std::vector<int32_t>{stepcond::failure});
  EXPECT_NE(alive.object, nullptr);
  EXPECT_TRUE(calls(sel::end_output).empty());
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  ASSERT_EQ(host_delete(m_, 1, &forced), 0);
  forget(m_);
  EXPECT_EQ(alive.object, nullptr) << "the manager's end releases the output";
  obj_ref_unlink(&alive);
}

TEST_F(OutputObject, DocumentPathIsNullWithoutAGraphDocument) {
  Object* output = add(m_, table(m_));
  AttributeItem path = item_i32(attr::document_path_out, 7);
  EXPECT_EQ(end(m_, output, {item_obj(attr::first_notes, nullptr)}), 0);  // fails before the path: untouched
  EXPECT_EQ(path.v.i32, 7);
  std::vector<AttributeItem> items = {item_obj(0, output), item_i32(attr::document_path_out, 7)};
  ASSERT_EQ(send(m_, sel::end_output, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(items[1].type, ty::handle);
  EXPECT_EQ(items[1].v.ptr, nullptr);
}

TEST_F(OutputObject, TraceLinesOfAnAddedOutput) {
  write_trace_word(&block_->trace_mask, block_->trace_mask | trace::output);
  Object* output = add(m_, table(m_, "Means"), {handle_item(attr::label, "Summary statistics")});
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::output);
  for (const char* line : {"Output Added:", "Name:       Means", "Label:      Summary statistics",
                           "Path:       Xproc.Means", "-------------"})
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n" << log_;
  end(m_, output);
  log_.clear();
  write_trace_word(&block_->trace_mask, block_->trace_mask | trace::output);
  output = add(m_, table(m_, "Hidden"), {item_flag(attr::no_path, 1)});
  write_trace_word(&block_->trace_mask, block_->trace_mask & ~trace::output);
  EXPECT_EQ(log_.find("Output Added"), std::string::npos);  // no place in the path, no trace
  end(m_, output);
}

// Notes given with the output fill its note lists, growing by five.
TEST_F(OutputObject, NoteListsGrowByFive) {
  std::vector<AttributeItem> notes;
  for (int i = 0; i < 6; ++i) notes.push_back(handle_item(attr::first_notes, "n" + std::to_string(i)));
  notes.push_back(handle_item(attr::second_notes, "second"));
  notes.push_back(item_text(attr::horizontal_justify, "c"));
  Object* output = add(m_, table(m_), notes);
  OutputInterface out{};
  ASSERT_EQ(send(output, sel::export_interface, item_ptr(0, &out)), 0);
  EXPECT_EQ(out.first_notes.count, 6);
  EXPECT_EQ(out.first_notes.capacity, 10);
  EXPECT_EQ(out.second_notes.count, 1);
  EXPECT_EQ(out.second_notes.capacity, 5);
  AttributeItem justify = item_of(attr::text_align, ty::text);
  send(out.second_notes.notes[0], sel::get_attrs, justify);
  EXPECT_EQ(justify.text_view().substr(0, 1), "A");  // applied to the last note, "c" as "A"
  EXPECT_EQ(end(m_, output), 0);
}

TEST_F(OutputObject, ColumnMaskIsCopied) {
  char mask[] = {1, 0, 1};
  Object* output = add(m_, table(m_), {item_text(attr::column_mask, std::string_view(mask, 3))});
  mask[1] = 1;  // the caller's bytes are the caller's
  OutputInterface out{};
  ASSERT_EQ(send(output, sel::export_interface, item_ptr(0, &out)), 0);
  ASSERT_EQ(out.column_mask.length, 3);
  EXPECT_EQ(std::string(out.column_mask.bytes, 3), std::string("\1\0\1", 3));
  EXPECT_EQ(end(m_, output), 0);
}

// The caller's scalars are copied: the caller's collection outlives the
// output, and the output prints its copy.
TEST_F(OutputObject, OverriddenScalarsAreCopied) {
  auto collection = [&] {
    Object* c = nullptr;
    const AttributeItem placement = item_ptr(attr::pool, pool_);
    EXPECT_EQ(host_new_inst("Collection", "AssociativeArray", &c, &placement), 0);
    return c;
  };
  Object* caller = collection();
  Object* given = collection();
  AttributeItem n = handle_item(0, "n");
  ASSERT_EQ(send(given, sel::add, n, item_i32(attr::scalar_value, 42)), 0);
  ASSERT_EQ(send(caller, sel::add, handle_item(0, "_OUTPUT_"), item_obj(0, given)), 0);
  Object* output = add(m_, table(m_));
  ASSERT_EQ(send(output, sel::override_scalars, item_obj(0, caller)), 0);
  Object* printed = collection();
  ASSERT_EQ(send(output, sel::print_scalars, item_obj(0, printed)), 0);
  AttributeItem entries = item_of(attr::element_count, ty::i32);
  ASSERT_EQ(send(printed, sel::get_attrs, entries), 0);
  EXPECT_EQ(entries.v.i32, 2);  // the scalar and the "Output" group
  EXPECT_EQ(end(m_, output), 0);
  AttributeItem still = item_of(attr::element_count, ty::i32);
  ASSERT_EQ(send(given, sel::get_attrs, still), 0);  // the caller's collection is intact
  EXPECT_EQ(still.v.i32, 1);
  for (Object* c : {printed, caller, given}) host_delete(c);
}

}  // namespace
