// What destinations ask of a style: exported values with their item types and
// statuses, copies, and value-dependent attributes evaluated per value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/parsing/macros.h"
#include "tests/yol/styles/style_fixture.h"
#include "yol/include/string_manager.h"
#include "yol/styles/style_internal.h"

namespace {
using testing_support::StyleTest;

// Adds to the style fixture the calls these tests share: evaluating a value through format_val,
// duplicating an object, and building a font attribute by hand.
class StyleValues : public StyleTest {
 protected:
  // Macro variables belong to no style object, so they are reset here; fg or x set by one test
  // must not be seen by the next.
  void TearDown() override {
    host_macros_reset();
    StyleTest::TearDown();
  }
  Status format(Object* o, AttributeItem value) { return send(o, sel::format_val, value); }
  // The duplicate method writes the new object into items[0]; items[1] says whether attached
  // elements are copied too. A copy joins made_ with the fixture's other objects, while a null
  // result is returned unrecorded, so callers check for it.
  Object* copy_of(Object* o, bool with_elements = false) {
    AttributeItem items[2] = {item_obj_out(attr::positional), item_flag(attr::copy_objects, with_elements ? 1 : 0)};
    EXPECT_EQ(send(o, sel::duplicate, items), 0);
    if (items[0].v.obj) made_.push_back(items[0].v.obj);
    return items[0].v.obj;
  }
  // One attribute holds face, size, unit and weight together. The weight of 5 matters in the first
  // test, where the element's own "light" must come out as 2 in its place.
  StyleAttribute font(std::string_view face, double size) {
    StyleAttribute r{};
    r.id = attr::font;
    r.type = stytype::font;
    r.value.font.face = handle(face);
    r.value.font.size = size;
    r.value.font.unit = styunit::pt;
    r.value.font.weight = 5;
    return r;
  }
};

TEST_F(StyleValues, ExportStatusesAndFontParts) {
  Object* s = style("Data");
  ASSERT_NE(s, nullptr);
  StyleAttribute none{};
  none.id = 666;
  none.type = stytype::none;
  ASSERT_EQ(put(s, none), 0);
  ASSERT_EQ(put(s, font("Courier", 10)), 0);
  ASSERT_EQ(set(s, {{874, "light"}}), 0);

  EXPECT_EQ(exported(s, 666).status, stystatus::set_to_none);
  EXPECT_EQ(exported(s, 427).status, stystatus::no_value);
  // Face and size come from the font; the element's own weight wins over the font's.
  EXPECT_EQ(value(s, 871), "Courier");
  const AttributeItem size = exported(s, 872);
  // The size comes back as a pointer to a pair: a double, then an int32 unit directly behind it.
  // That is why font_size + 1 is read as the unit.
  ASSERT_EQ(size.type, ty::v64);
  const auto* font_size = static_cast<const double*>(size.v.ptr);
  EXPECT_EQ(font_size[0], 10);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(font_size + 1), styunit::pt);
  EXPECT_EQ(value(s, 874), "2");

  // A single positional item is too little for an export, so the call itself fails instead of
  // marking an item.
  AttributeItem one = item_of(attr::positional, 0);
  EXPECT_TRUE(status_is(send(s, sel::export_style, one), st::make(0x80008021u)));
}

TEST_F(StyleValues, InspectionLeavesTheTextWithoutAHostListing) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{666, "red"}, {675, "2in"}, {871, "Arial"}}), 0);
  const char kGiven[] = "given";
  AttributeItem text = item_text(attr::positional, kGiven);
  // The class system's root answers no inspection here: the item stays as it was.
  EXPECT_EQ(send(s, sel::inspect, text), 0);
  EXPECT_EQ(text.text_view(), "given");
}

TEST_F(StyleValues, TextsWithoutRawTextComeBackIntoTheCallersSet) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{871, "Times"}}), 0);
  EXPECT_EQ(exported(s, 871).type, ty::handle);

  // The manager puts a string set into this item, and the same item is handed back later to delete
  // the set. Texts answered into the set have to be read before that.
  AttributeItem ask = item_of(attr::positional, 0);
  ASSERT_EQ(send(manager_, sel::string_set, ask), 0);
  auto* set = static_cast<StringSet*>(ask.v.ptr);
  ASSERT_NE(set, nullptr);
  // Putting a string set first changes the form of the answer: 871 came back as a handle above and
  // comes back as text here. 874 was not set, which marks its own item while the call still
  // succeeds.
  AttributeItem items[3] = {item_ptr(attr::positional, set), item_of(871, 0), item_of(874, 0)};
  ASSERT_EQ(send(s, sel::export_style, std::span(items, 3)), 0);
  EXPECT_EQ(items[0].id, 0);
  ASSERT_EQ(items[1].type, ty::text);
  EXPECT_EQ(items[1].text_view(), "TIMES");  // set_property upper-cases its texts
  EXPECT_EQ(items[2].status, stystatus::no_value);
  send(manager_, sel::del_string_set, ask);
}

TEST_F(StyleValues, SetStyleReplacesInPlace) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{675, "1in"}, {690, "2in"}}), 0);
  ASSERT_EQ(set(s, {{675, "3cm"}}), 0);
  // 675 was set twice and 690 once. A count of 2 shows that the second set overwrote the entry;
  // appending would give 3.
  EXPECT_EQ(style_data(s)->static_count, 2);
  EXPECT_EQ(value(s, 675), "3 3");
}

TEST_F(StyleValues, MacroVariablesAreReadAtExport) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(put(s, function(666, stysub::symget, "fg")), 0);
  ASSERT_EQ(put(s, function(427, stysub::symget, "missing")), 0);
  ASSERT_EQ(put(s, function(668, stysub::registry, "key")), 0);
  ASSERT_EQ(macro_put("fg", "blue"), 0);
  EXPECT_EQ(value(s, 666), "#0000FF");
  ASSERT_EQ(macro_put("fg", "red"), 0);
  EXPECT_EQ(value(s, 666), "#FF0000");  // read again at each export
  // A lookup that finds nothing does not stop the export. The attribute reads as "none" and a
  // message is logged: 72 with the name of the missing macro variable, 219 for the registry key.
  EXPECT_EQ(value(s, 427), "none");
  EXPECT_TRUE(logged("M72 missing")) << log_;
  EXPECT_EQ(value(s, 668), "none");
  EXPECT_TRUE(logged("M219")) << log_;
  // Exporting changed nothing in the style.
  EXPECT_EQ(style_find_id(style_data(s), 668)->invalid, 0);
}

TEST_F(StyleValues, DuplicateHoldsTheResolvedValues) {
  Object* base = style("Base");
  Object* data = style("Data");
  Object* templ = style("Styles");
  ASSERT_TRUE(base && data && templ);
  ASSERT_EQ(set(base, {{427, "yellow"}}), 0);
  attach(templ, "Base", base);
  attach(templ, "Data", data);
  ASSERT_EQ(set(data, {{666, "red"}}), 0);
  // The merge gives data the yellow 427 of base beside its own red 666, so the copy below has one
  // inherited and one own value to carry.
  AttributeItem merge = item_obj(attr::positional, base);
  ASSERT_EQ(send(data, sel::merge, merge), 0);
  ASSERT_EQ(value(data, 427), "#FFFF00");

  Object* copy = copy_of(data);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(value(copy, 427), "#FFFF00");
  EXPECT_EQ(value(copy, 666), "#FF0000");
  // The copy holds the merged values itself and has no link to an origin element, yet it keeps the
  // name.
  EXPECT_EQ(style_data(copy)->from_element.object, nullptr);
  EXPECT_EQ(text(template_data(copy)->name), "Data");

  // With copy_objects on, the children are duplicated as well. The entry "Data" of the new
  // container must therefore hold a different object from data, with the same red in it.
  Object* whole = copy_of(templ, true);
  ASSERT_NE(whole, nullptr);
  ElementEntry* e = template_find_object(template_data(whole), handle("Data"));
  ASSERT_TRUE(e && e->inline_area.reference.object);
  EXPECT_NE(e->inline_area.reference.object, data);
  EXPECT_EQ(value(e->inline_area.reference.object, 666), "#FF0000");
}

TEST_F(StyleValues, ResolvedTextsSubstituteTheValueAndAreCompiledOnce) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(put(s, function(666, stysub::resolve, "&_VAL_")), 0);
  ASSERT_EQ(put(s, function(871, stysub::resolve, "&_val_ it's")), 0);
  ASSERT_EQ(format(s, item_text(attr::positional, "blue")), 0);
  EXPECT_EQ(value(s, 666), "#0000FF");
  EXPECT_EQ(value(s, 871), "blue it's");  // the quote in the argument is the text's own
  // Remembers the compiled expression of 666. Finding the same pointer after the next value shows
  // that it was reused and not compiled again.
  const ExprNode* compiled = nullptr;
  for (StyleAttribute* u = style_data(s)->dynamic_list; u; u = u->next)
    if (u->id == 666) compiled = u->value.function.expression;
  ASSERT_NE(compiled, nullptr);

  // A value is a variable's value, never code: "%sysfunc" or "&x" in it stay text.
  ASSERT_EQ(macro_put("x", "red"), 0);
  // Were the value scanned again, &x would turn into red. The answer has to keep &x, the quote,
  // the parenthesis and %put exactly as given.
  ASSERT_EQ(format(s, item_text(attr::positional, "&x')%put")), 0);
  EXPECT_EQ(value(s, 871), "&x')%put it's");
  for (StyleAttribute* u = style_data(s)->dynamic_list; u; u = u->next) {
    if (u->id == 666) {
      EXPECT_EQ(u->value.function.expression, compiled);
    }
  }
  // A number is no text to resolve.
  ASSERT_EQ(format(s, item_double(attr::positional, 3)), 0);
  // The result of the previous value must not linger: after a number the attribute has no value at
  // all.
  EXPECT_EQ(value(s, 666), "none");
}

// A resolved text longer than the evaluation's own record is kept in the
// evaluated tree's memory: it is read before that tree is freed.
TEST_F(StyleValues, ALongResolvedTextIsReadWhole) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(put(s, function(871, stysub::resolve, "&_val_ it's")), 0);
  // With the 5 characters of " it's" the answer is 305 characters long, and the comparison covers
  // all of them.
  const std::string long_value(300, 'v');
  ASSERT_EQ(format(s, item_text(attr::positional, long_value)), 0);
  EXPECT_EQ(value(s, 871), long_value + " it's");
}

TEST_F(StyleValues, FormattedAndDynamicValues) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  StyleAttribute mapped{};
  mapped.id = 666;
  mapped.type = stytype::formatted;
  mapped.value.format = handle("$UPCASE8.");
  ASSERT_EQ(put(s, mapped), 0);
  ASSERT_EQ(put(s, function(427, stysub::dynamic, "colour")), 0);
  // The value first goes through the format named in the attribute and the result is then read as
  // a colour: green becomes GREEN, which gives #00FF00.
  ASSERT_EQ(format(s, item_text(attr::positional, "green")), 0);
  EXPECT_EQ(value(s, 666), "#00FF00");
  EXPECT_EQ(value(s, 427), "none");  // no data sources: invalid
  // A character format for a number: message 60.
  ASSERT_EQ(format(s, item_double(attr::positional, 5)), 0);
  EXPECT_TRUE(logged("M60 $UPCASE8.")) << log_;
  // The call succeeds although the format does not fit, but the green of the previous value is
  // gone.
  EXPECT_EQ(value(s, 666), "none");
}

TEST_F(StyleValues, SharedStylesAreNotChangedPerValue) {
  Object* s = style();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(put(s, function(666, stysub::resolve, "&_VAL_")), 0);
  style_data(s)->restored = 1;  // as the restore cache hands styles out
  // Evaluating would write the result into a style that others may hold, so the call is refused
  // and 666 stays without a value.
  EXPECT_TRUE(failed(format(s, item_text(attr::positional, "red"))));
  EXPECT_EQ(value(s, 666), "none");
  // Duplicating first is the way to evaluate such a style: the copy accepts the value that the
  // shared one refused.
  Object* copy = copy_of(s);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(format(copy, item_text(attr::positional, "red")), 0);
  EXPECT_EQ(value(copy, 666), "#FF0000");
}

}  // namespace
