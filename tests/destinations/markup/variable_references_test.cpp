// Reference texts as host expressions hand them to the document: each kind
// resolved, absent and out-of-range names giving the empty text, and the
// expression reader's record filled with a copy or a reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/markup/document/variable_slots.h"
#include "destinations/markup/interpreter/variable_references.h"
#include "tests/destinations/markup/interpreter_fixture.h"

using namespace testing_support;

namespace {

// Resolves reference texts against a small, known set of variables. SetUp fills the event slots,
// one style item and the tagset's memory, and ties the first two to the call; the tests then
// resolve through a VariableReferences built over that call and state, either by way of text() or
// directly into an expression record. The expected values in the tests rest on what SetUp puts
// there.
class References : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    slots_.begin("cell");
    call_.slots = &slots_;
    style_[2] = item_i32(gen_slot_id(2), 7);
    call_.style_items = style_.data();
    // Five distinct items let an index count from either end: 2 gives b, -1 gives e and -5 gives
    // a.
    auto& list = *state_.memory.collection("l", false, true);
    for (const char* v : {"a", "b", "c", "d", "e"}) list.list.push_back({tval::text, 0, v});
    state_.memory.set("x", {tval::text, 0, "text"});
    state_.memory.collection("three", false, true)->list.resize(3);
  }
  void TearDown() override {
    owned_.reset();  // its streams go before the session
    InterpreterTest::TearDown();
  }
  std::string text(std::string_view reference, Status* status = nullptr) {
    VariableReferences refs(nullptr, call_, state_);
    TagsetValue v;
    const Status s = refs.resolve_variable_string(reference, &v);
    if (status) *status = s;
    // The # tells a number from a text of the same digits, so a count of 3 reads "#3". The cast
    // drops any fraction.
    if (v.type == tval::number || v.type == tval::integer) return "#" + std::to_string(static_cast<int64_t>(v.number));
    return std::string(v.text);
  }
  VariableSlots slots_;
  // Exactly the slots an environment has, so that a read past either end is
  // one the sanitizer sees.
  std::vector<AttributeItem> style_ = std::vector<AttributeItem>(kEnvSlots);
  TagsetCall call_;
  // Held by pointer so that TearDown can destroy the state early. It must stay declared before
  // state_, which is bound to the object it owns; after the reset state_ may not be used.
  std::unique_ptr<TagsetState> owned_ = std::make_unique<TagsetState>();
  TagsetState& state_ = *owned_;
};

TEST_F(References, KindsOfReferenceTexts) {
  slots_.set_text(tv::label, "Label");
  // An underscore with two hex digits stands for a character: _2D is the minus sign, so
  // c_l_Ii_n__2D1 asks for item -1, and _20 is the blank in "a b". Index 9 is past the five items
  // and gives the number 0, not an empty text.
  const struct {
    const char* reference;
    const char* value;
  } kCases[] = {
      {"m_x", "text"},        {"m_X", "text"},           {"lm_x", "text"},        {"m_none", ""},
      {"m_three", "#3"},      {"c_l_Ii_n__2D1", "e"},    {"c_l_Ii_n__2D5", "a"},  {"c_l_Ii_n_2", "b"},
      {"c_l_Ii_n_9", "#0"},   {"c_l", ""},               {"c_none_Ii_n_1", ""},   {"k_a_20b", "a b"},
      {"n_12", "#12"},        {"e_4", "Label"},          {"e_999", ""},           {"e_x", ""},
      {"s_-5", ""},           {"s_999", ""},             {"S_none", ""},          {"q_x", ""},
      {"s_2", "#7"},          {"s_114", ""},             {"s_115", ""},           {"s_500", ""},
      {"s_2147483647", ""},   {"s_-2147483648", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(text(c.reference), c.value) << c.reference;
  Status s = 0;
  // A prefix without a name is an error, unlike m_none, which is well formed and merely finds
  // nothing.
  text("m_", &s);
  EXPECT_EQ(s, kShortReference);
  text("lm", &s);
  EXPECT_EQ(s, kShortReference);
}

TEST_F(References, StreamTest) {
  Object* stream = nullptr;
  ASSERT_EQ(state_.streams.make("s", &stream), 0);
  EXPECT_EQ(text("S_s"), "");
  AttributeItem w[] = {item_ptr(attr::bytes, const_cast<char*>("x")), item_i64(attr::stream_length, 1)};
  ASSERT_EQ(wobmth(stream, nullptr, sel::write, 2, w), 0);
  // One byte written changes the result from empty to a single blank; the x itself does not come
  // back.
  EXPECT_EQ(text("S_s"), " ");
}

// A text of up to 48 bytes is copied into the record, a longer one referenced.
TEST_F(References, RecordCopiesShortTextsAndReferencesLongOnes) {
  state_.memory.set("a48", {tval::text, 0, std::string(48, 'a')});
  state_.memory.set("a49", {tval::text, 0, std::string(49, 'b')});
  VariableReferences refs(nullptr, call_, state_);
  for (const char* name : {"m_a48", "m_a49"}) {
    ExprVariable record;
    record.reference = name;
    record.reference_length = 5;
    ASSERT_EQ(refs.resolve_variables(&record), 0);
    EXPECT_EQ(record.kind, exprvar::character);
    // A copied text is recognised by its address, since text then points into the record itself.
    // Copying such a record would leave the new one pointing into the old.
    const bool copied = record.text == record.inline_text;
    EXPECT_EQ(copied, record.value_length == 48) << name;
    EXPECT_EQ(record.length, record.value_length);
  }
  ExprVariable number;
  number.reference = "m_three";
  number.reference_length = 7;
  ASSERT_EQ(refs.resolve_variables(&number), 0);
  EXPECT_EQ(number.kind, exprvar::numeric);
  EXPECT_EQ(number.number, 3.0);
  ExprVariable empty;
  empty.reference = "m_none";
  empty.reference_length = 6;
  ASSERT_EQ(refs.resolve_variables(&empty), 0);
  // An absent variable still succeeds, with length 1 and no text, so a reader of the record has to
  // test the pointer before using the length.
  EXPECT_EQ(empty.length, 1);
  EXPECT_EQ(empty.text, nullptr);
}

}  // namespace
