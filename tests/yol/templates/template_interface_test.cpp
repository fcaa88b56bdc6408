/*
 * Asks template elements for their interface. One export_interface call carries an array of value
 * sources, an optional area for flags and a row of typed requests; each request is answered with a
 * converted value or a status. A stored attribute is either a value or a reference to a variable,
 * looked up in the sources or among the macro variables. Flags are merged along the parent chain
 * and then adjusted by the levels' extra items. The tests write parents and extra items straight
 * into TemplateData, so those links must be undone before the elements are deleted.
 */
#include "yol/templates/template_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "support/yol_session.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {
constexpr int16_t kNumber = 300;  // the tests' own attribute holding a number
// Flag attribute 444 of TEMPLATE.TEMPLATE is bit 5; 372 is bit 1.
constexpr int16_t kFlag5 = 444;
constexpr int16_t kFlag1 = 372;
// An id for which the class has no flag; message 41 reports it when flags are computed.
constexpr int16_t kUnknownFlag = 3999;

// Owns everything the elements point to: the nested items of references, the extra items and the
// value sources. The elements hold bare pointers to the first two.
class TemplateInterface : public YolSession {
 protected:
  // The session must be up before the string store can be made in it. Messages 41 and 42 get their
  // texts here, so the tests can look for those words in log_.
  void SetUp() override {
    YolSession::SetUp();
    manager_ = with_string_store();
    host_macros_reset();
    host_message_define(580, 41, "Flag %1 is unknown.");
    host_message_define(580, 42, "%1 cannot be given as %2 from %3.");
    host_log_capture(&log_);
  }
  // The log is released first, then elements and sources are deleted while the session they were
  // made in still exists.
  void TearDown() override {
    host_log_capture(nullptr);
    // The chains and extra items the tests link in belong to the tests.
    for (Object* e : elements_) {
      template_data(e)->parent = nullptr;
      // These entries are members of extras_, so no element may free them.
      template_data(e)->extra_list = nullptr;
    }
    for (Object* e : elements_) host_delete(e);
    for (Object* s : sources_) host_delete(s);
    host_macros_reset();
    YolSession::TearDown();
  }

  Object* element() {
    AttributeItem sm = item_obj(attr::string_manager, manager_);
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("TEMPLATE", "TEMPLATE", &o, nullptr, 1, &sm), 0);
    if (o) elements_.push_back(o);
    return o;
  }
  StringHandle text(const std::string& t) { return yolstxt(manager_, t.data(), size32(t.size())); }
  AttributeItem string_item(int16_t id, const std::string& t) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = text(t);
    return it;
  }
  // A reference attribute: its value comes from the named variable of a source.
  AttributeItem reference(int16_t id, int16_t source, const std::string& name) {
    // The reference is a list of one item: that item's id says which kind of source to ask and its
    // handle is the variable's name.
    nested_.push_back(string_item(source, name));
    return item_list(id, &nested_.back(), 1);
  }
  // A failed ASSERT leaves just this helper; the test that called it runs on.
  static void set(Object* e, AttributeItem it) { ASSERT_EQ(send(e, sel::set_attrs, it), 0); }
  // An extra item of a level: the flag's setting from a variable.
  void extra(Object* e, int16_t flag, int16_t source, const std::string& name) {
    // The entry is added empty and filled in place, because its address goes into the element's
    // list. It is linked at the head, so the item added last stands first.
    extras_.push_back({});
    ElementEntry& x = extras_.back();
    x.item = reference(flag, source, name);
    x.next = template_data(e)->extra_list;
    template_data(e)->extra_list = &x;
  }
  // Makes a collection holding a single named value, to be passed as a source of dynamic
  // variables.
  Object* source(const std::string& name, AttributeItem value) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &o, nullptr), 0);
    EXPECT_EQ(yoladvl(o, text(name), &value, true), 0);
    if (o) sources_.push_back(o);
    return o;
  }
  // Lays out the items in the order the method expects: the source array, the flag area, which may
  // be null, and then the requests.
  Status export_interface(Object* e, std::vector<Object*> sources, uint8_t* flags, std::vector<AttributeItem>* requests) {
    std::vector<AttributeItem> items = {item_of(attr::positional, kObjectArrayType), item_ptr(attr::positional, flags)};
    items[0].v.counted.len = static_cast<uint16_t>(sources.size());
    items[0].p.ptr = sources.empty() ? nullptr : sources.data();
    items.insert(items.end(), requests->begin(), requests->end());
    Status s = wobmth(e, nullptr, sel::export_interface, size32(items.size()), items.data());
    // The answers are written into the local items, so they are copied back over the caller's
    // requests, past the two leading items.
    std::copy(items.begin() + 2, items.end(), requests->begin());
    return s;
  }
  // One request answered with no sources and no flags.
  AttributeItem ask(Object* e, int16_t id, uint16_t type, std::vector<Object*> sources = {}) {
    AttributeItem request = item_of(id, type);
    request.v.i64 = 0x5a5a5a5a;  // the caller's junk: cleared when there is no value
    std::vector<AttributeItem> requests = {request};
    EXPECT_EQ(export_interface(e, std::move(sources), nullptr, &requests), 0);
    return requests[0];
  }
  // For answers of type ty::handle, whose text is in the string store.
  std::string text_of(const AttributeItem& it) { return yolgstr_copy(manager_, static_cast<StringHandle>(it.v.ptr)); }

  Object* manager_ = nullptr;
  std::string log_;
  std::vector<Object*> elements_;
  std::vector<Object*> sources_;
  // Elements keep pointers to members of these two containers. A deque leaves existing members in
  // place on push_back, whereas a vector could move them.
  std::deque<AttributeItem> nested_;
  std::deque<ElementEntry> extras_;
};

TEST_F(TemplateInterface, ConvertsStoredValuesToTheWantedType) {
  Object* e = element();
  Object* attached = element();
  set(e, item_i32(kNumber, 42));
  set(e, item_text(301, "3.5"));
  set(e, string_item(302, "Col"));
  set(e, string_item(303, "Nothing"));
  set(e, item_double(304, -2.9));
  set(e, item_text(305, "abc"));
  set(e, reference(306, tsource::undefined, "x"));
  // Attached as "col" while attribute 302 holds "Col": asking for 302 as an object uses the stored
  // text as the name of an attached object.
  AttributeItem pair[2] = {string_item(0, "col"), item_obj(attr::positional, attached)};
  ASSERT_EQ(send(e, sel::set_obj, pair), 0);

  // Just the field that matches the wanted type is compared. Doubles lose their fraction towards
  // zero when asked for as integers, so -2.9 gives -2 and the text "3.5" gives 3.
  struct Case {
    int16_t id;
    uint16_t wanted;
    Status status;
    int64_t number;       // integers, bytes and flag words
    double real;          // doubles
    const char* string;   // handles
    Object* object;       // objects
  } cases[] = {
      {300, ty::handle, 0, 0, 0, "42", nullptr},     // numbers as texts: best form, no blanks
      {304, ty::handle, 0, 0, 0, "-2.9", nullptr},
      {300, ty::i32, 0, 42, 0, nullptr, nullptr},
      {301, ty::i32, 0, 3, 0, nullptr, nullptr},
      {301, ty::dbl, 0, 0, 3.5, nullptr, nullptr},
      {301, ty::byte, 0, '3', 0, nullptr, nullptr},
      {302, ty::byte, 0, 'C', 0, nullptr, nullptr},
      {302, ty::object, 0, 0, 0, nullptr, attached},  // the name's case does not matter
      {303, ty::object, 0, 0, 0, nullptr, nullptr},   // nothing attached: null, still status 0
      {304, ty::i32, 0, -2, 0, nullptr, nullptr},
      {304, ty::i16, 0, -2, 0, nullptr, nullptr},
      {304, ty::flag, 0, -2, 0, nullptr, nullptr},
      {305, ty::i32, exportst::no_value, 0, 0, nullptr, nullptr},  // no number
      {300, ty::object, exportst::no_value, 0, 0, nullptr, nullptr},
      {306, ty::i32, exportst::undefined, 0, 0, nullptr, nullptr},
      {399, ty::i32, exportst::no_value, 0, 0, nullptr, nullptr},  // absent
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " as type " + std::to_string(c.wanted));
    const AttributeItem a = ask(e, c.id, c.wanted);
    EXPECT_EQ(a.id, c.id);
    EXPECT_EQ(a.type, c.wanted);
    EXPECT_EQ(a.status, c.status);
    // Without a value both halves of the item must be empty, v with the junk from ask() as well as
    // p.
    if (c.status != 0) {
      EXPECT_EQ(a.v.i64, 0);
      EXPECT_EQ(a.p.ptr, nullptr);
      continue;
    }
    switch (c.wanted) {
      case ty::handle: EXPECT_EQ(text_of(a), c.string); break;
      case ty::object: EXPECT_EQ(a.v.obj, c.object); break;
      case ty::dbl: EXPECT_EQ(a.v.d, c.real); break;
      // A byte is the first character of the text, so "3.5" gives '3' and not the number 3.
      case ty::byte: EXPECT_EQ(a.v.b, c.number); break;
      case ty::i16: EXPECT_EQ(a.v.i16, c.number); break;
      // A flag is answered in p, unlike the other numbers, which are in v.
      case ty::flag: EXPECT_EQ(a.p.flag, c.number); break;
      default: EXPECT_EQ(a.v.i32, c.number); break;
    }
  }
  // The message names the attribute, the wanted type and the stored type, here for "abc" asked for
  // as a number.
  EXPECT_NE(log_.find("305 cannot be given as INT32 from TEXT."), std::string::npos) << log_;
}

TEST_F(TemplateInterface, ResolvesDynamicAndMacroVariablesWhenAsked) {
  Object* e = element();
  set(e, reference(310, tsource::dynamic, "width"));
  set(e, reference(311, tsource::dynamic, "nowhere"));
  set(e, reference(312, tsource::macro, "MV"));
  set(e, reference(313, tsource::numeric_macro, "NV"));
  set(e, reference(314, tsource::macro, "NOSUCH"));
  // The first source lacks "width", the second has 7 and the third 8. The search passes over the
  // first and stops at the second, so the answer is 7.
  Object* without = source("other", item_i32(attr::positional, 1));
  Object* with = source("width", item_i32(attr::positional, 7));
  Object* later = source("width", item_i32(attr::positional, 8));
  ASSERT_EQ(macro_put("MV", "12"), 0);
  // "abc" is no number, so reading it through numeric_macro must fail with a message.
  ASSERT_EQ(macro_put("NV", "abc"), 0);

  struct Case {
    int16_t id;
    uint16_t wanted;
    std::vector<Object*> sources;
    Status status;
    const char* answer;  // the value as a string ("" for none)
  } cases[] = {
      {310, ty::i32, {without, with, later}, 0, "7"},  // the first source that has it
      {310, ty::i32, {}, exportst::no_value, ""},       // no sources at all
      {311, ty::i32, {without, with}, exportst::no_value, ""},
      {312, ty::i32, {}, 0, "12"},
      {312, ty::handle, {}, 0, "12"},
      {312, ty::byte, {}, 0, "1"},
      {312, ty::text, {}, exportst::no_value, ""},
      {313, ty::dbl, {}, exportst::no_value, ""},  // no number: message 166
      {314, ty::handle, {}, exportst::no_value, ""},
  };
  // MV holds "12": as i32 it gives the number 12, as a handle the text, and as a byte its first
  // character, 1. Asked for as ty::text it gives no value, although the variable exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " as type " + std::to_string(c.wanted));
    const AttributeItem a = ask(e, c.id, c.wanted, c.sources);
    EXPECT_EQ(a.id, c.id);
    EXPECT_EQ(a.status, c.status);
    // There is nothing to compare after a failure; the status was the whole answer.
    if (c.status != 0) continue;
    std::string answer;
    if (c.wanted == ty::handle) answer = text_of(a);
    if (c.wanted == ty::i32) answer = std::to_string(a.v.i32);
    if (c.wanted == ty::byte) answer = std::string(1, static_cast<char>(a.v.b));
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_NE(log_.find("The value of the macro variable NV is not a number."), std::string::npos) << log_;

  // Item 0 that is no object array supplies no sources.
  std::vector<AttributeItem> requests = {item_of(310, ty::i32)};
  // A text stands where the source array belongs. The call still succeeds, and the dynamic
  // reference 310 ends as it does with no sources.
  AttributeItem items[3] = {item_text(attr::positional, "title"), item_ptr(attr::positional, nullptr), requests[0]};
  ASSERT_EQ(send(e, sel::export_interface, items), 0);
  EXPECT_EQ(items[2].status, exportst::no_value);
}

TEST_F(TemplateInterface, MacroVariableFlagTakesBooleanWordsInAnyCase) {
  // merged is the bit before the macro variable is applied. Case, outer blanks and underscores do
  // not matter in a boolean word. A word that is none, such as "maybe", or an empty value leaves
  // the bit as it was, on or off.
  struct Case {
    const char* value;
    bool merged;
    bool expected;
  } cases[] = {
      {"yes", false, true}, {"Yes", false, true},  {"_YES_", false, true}, {" on ", false, true},
      {"no", true, false},  {"_off_", true, false}, {"maybe", true, true}, {"maybe", false, false},
      {"", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\" over " + (c.merged ? "on" : "off"));
    // A new element for each row, so no extra item of an earlier row is still linked.
    Object* e = element();
    // The bit is written directly, without its set bit, so the element counts as never having set
    // the flag.
    put_flag_bit(template_data(e)->flags, 5, c.merged);
    extra(e, kFlag5, tsource::macro, "SHOW");
    ASSERT_EQ(macro_put("SHOW", c.value), 0);
    // Left uninitialised: the export has to fill the area itself.
    uint8_t area[kFlagAreaSize];
    std::vector<AttributeItem> none;
    ASSERT_EQ(export_interface(e, {}, area, &none), 0);
    EXPECT_EQ(flag_bit(area, 5), c.expected);
  }
}

// The chain runs from own through middle to far. A level's bit counts when that level's set mask
// has it; otherwise the value from farther up stands.
TEST_F(TemplateInterface, FlagsMergeAlongTheChainBySetMasks) {
  struct Case {
    bool far;
    bool middle;
    bool middle_set;
    bool own;
    bool expected;
  } cases[] = {
      {true, false, true, true, false},   // the middle level set bit 5, the element did not
      {false, true, true, false, true},
      {true, false, false, false, true},  // set nowhere nearer: the farthest level's bit
  };
  for (const auto& c : cases) {
    Object* far = element();
    Object* middle = element();
    Object* own = element();
    template_data(own)->parent = middle;
    template_data(middle)->parent = far;
    put_flag_bit(template_data(far)->flags, 5, c.far);
    put_flag_bit(template_data(far)->flags, 1, true);
    put_flag_bit(template_data(middle)->flags, 5, c.middle);
    // In the first row far is on and middle has set the flag off, so the result is off. In the
    // third row middle is off as well but has not set it, so far's on comes through.
    put_flag_bit(template_data(middle)->set_mask, 5, c.middle_set);
    // own never gets a set bit, so its value must have no effect; in the first two rows it is the
    // opposite of the expected result.
    put_flag_bit(template_data(own)->flags, 5, c.own);
    // Off at the element and on at the farthest level, with no set bit anywhere, so the farthest
    // level must win.
    put_flag_bit(template_data(own)->flags, 1, false);
    uint8_t area[kFlagAreaSize];
    std::vector<AttributeItem> none;
    ASSERT_EQ(export_interface(own, {}, area, &none), 0);
    EXPECT_EQ(flag_bit(area, 5), c.expected);
    EXPECT_TRUE(flag_bit(area, 1));  // set nowhere: inherited from the farthest level
  }
}

TEST_F(TemplateInterface, ExportChangesNoSharedStateAndRepeatsItsAnswer) {
  Object* parent = element();
  Object* e = element();
  template_data(e)->parent = parent;
  extra(parent, kFlag5, tsource::dynamic, "on");  // switched on at the parent ...
  extra(e, kFlag5, tsource::undefined, "");       // ... and put back at the element
  extra(e, kFlag1, tsource::dynamic, "on");
  // One source answers both dynamic items with 1: bit 5 goes on at the parent, and bit 1 goes on
  // at the element.
  Object* src = source("on", item_flag(attr::positional, 1));
  // Copies of both levels, to compare their flag arrays after the exports.
  const TemplateData before_parent = *template_data(parent);
  const TemplateData before = *template_data(e);

  // The second round would answer differently if the first had left a trace in an element.
  for (int round = 0; round < 2; ++round) {
    uint8_t area[kFlagAreaSize];
    std::vector<AttributeItem> none;
    ASSERT_EQ(export_interface(e, {src}, area, &none), 0);
    EXPECT_FALSE(flag_bit(area, 5));  // the value before this export first changed it
    EXPECT_TRUE(flag_bit(area, 1));
  }
  EXPECT_EQ(std::memcmp(before.set_mask, template_data(e)->set_mask, kFlagAreaSize), 0);
  EXPECT_EQ(std::memcmp(before.flags, template_data(e)->flags, kFlagAreaSize), 0);
  EXPECT_EQ(std::memcmp(before_parent.set_mask, template_data(parent)->set_mask, kFlagAreaSize), 0);
  // The class remembered nothing either: going back before any set changes nothing
  // (had the export remembered the flag's earlier value, -3 would switch it off).
  put_flag_bit(template_data(e)->flags, 1, true);
  // A value of -3 asks to go back to what the class remembers. The bit was just switched on by
  // hand, so it stays on if nothing is remembered.
  AttributeItem back = item_flag(kFlag1, -3);
  ASSERT_EQ(send(e, sel::set_attrs, back), 0);
  EXPECT_TRUE(flag_bit(template_data(e)->flags, 1));
}

TEST_F(TemplateInterface, FlagsAreNotComputedWithoutAnAreaButRequestsAreAnswered) {
  Object* e = element();
  set(e, item_i32(kNumber, 5));
  // This extra item names a flag the class does not have, so it shows whether the flag part of the
  // export ran.
  extra(e, kUnknownFlag, tsource::dynamic, "on");
  Object* src = source("on", item_i32(attr::positional, 1));
  std::vector<AttributeItem> requests = {item_of(300, ty::i32)};
  ASSERT_EQ(export_interface(e, {src}, nullptr, &requests), 0);
  EXPECT_EQ(requests[0].status, 0);
  EXPECT_EQ(requests[0].v.i32, 5);
  // Without an area the extra items are not looked at, so the unknown flag goes unreported while
  // request 300 is still answered.
  EXPECT_EQ(log_.find("Flag"), std::string::npos) << log_;

  uint8_t area[kFlagAreaSize];
  ASSERT_EQ(export_interface(e, {src}, area, &requests), 0);  // with an area the unknown flag is reported
  EXPECT_NE(log_.find("Flag"), std::string::npos);
}

TEST_F(TemplateInterface, TooFewItemsFail) {
  Object* e = element();
  // The source array alone is too short: the flag pointer must follow it, even if null. With these
  // two items and no request the call succeeds, as the flag tests above show.
  AttributeItem one = item_of(attr::positional, kObjectArrayType);
  EXPECT_EQ(send(e, sel::export_interface, one), exportst::too_few_items);
}
}  // namespace
