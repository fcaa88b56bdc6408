// The factoid cases: factoids built through the manager, facts of every value
// type, justifications and separators, formats by name, decimals and widths,
// and facts placed in a second column.
#include "host/classes/methods.h"
#include "selftest/dux_cases.h"
#include "selftest/dux_frame.h"
#include "yol/include/yol_services.h"

namespace {
using Facts = std::vector<ItemList>;

// Takes a handle that already exists, such as one from `yolmsg`, where `text_handle` starts from
// characters.
AttributeItem handle_of(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}
// The marker after which creation items are applied as attributes.
AttributeItem after_creation() { return item_i32(attr::separator, -1); }
AttributeItem label(std::string_view text) { return text_handle(attr::label, text); }
AttributeItem value(std::string_view text) { return text_handle(attr::scalar_value, text); }
// A plain integer passed to `value` would land here and be sent as a double; `value_i32` is what
// keeps it an int32 item.
AttributeItem value(double v) { return item_double(attr::scalar_value, v); }
AttributeItem value_i32(int32_t v) { return item_i32(attr::scalar_value, v); }

// One factoid: made on the manager, given its attributes (when any), its
// facts and `term`, then deleted. A failing step deletes it as well and
// answers that step's status; otherwise the status of `term`.
Status factoid(DuxFrame& f, const ItemList& creation, const ItemList& attrs, const Facts& facts) {
  Object* fact = nullptr;
  Status s = f.make(f.manager, "factoid", creation, &fact);
  if (failed(s)) return s;
  // An empty list sends nothing. Factoids that put their attributes behind the marker in the
  // creation items pass one.
  if (!attrs.empty()) s = call_items(fact, sel::set_attrs, attrs);
  // After a failed fact `step` hands the status through, so the remaining facts and `term` are not
  // sent, yet the loop still ends at the drop below.
  for (const ItemList& items : facts) s = step(s, [&] { return call_items(fact, sel::add, items); });
  s = step(s, [&] { return send(fact, sel::term); });
  // The delete's own status is not looked at, so it cannot hide an earlier failure or turn a good
  // `term` into one.
  f.drop(fact);
  return s;
}

// The three facts factoids 2 to 4 of `factoid` share.
Facts three_facts() {
  // One value of each kind, text, double and int32, so that each justification setting is applied
  // to all three.
  return {{label("This is the Label"), value("yup")}, {label("Another Label"), value(42.666)},
          {label("Label"), value_i32(42)}};
}

}  // namespace

// Builds four factoids in turn, each only when the one before succeeded. The first covers text,
// double and int32 values and labels taken from message handles; the others repeat the shared
// three facts under different label and value justifications.
Status dux_factoid(const CaseCall&) {
  return run_dux_case([](DuxFrame& f) {
    const Facts six = {
        {label("This is the Label"), value("yup")},
        {label("This is another Label"), value(42.666)},
        {label("Devils Work (Best)"), value(666.666)},
        {label("Devils Work(int)"), value_i32(666)},
        {handle_of(attr::label, yolv::yolmsg(243, 12)), value("Label from STANMSG")},
        {handle_of(attr::label, yolv::yolmsg(246, 313)), value("Label from PLOTMSG")},
    };
    // No marker here: the template is a creation item, and name, label and header follow in a
    // separate `set_attrs` call before the first fact.
    Status s = factoid(f, {text_handle(attr::template_name, "Common.Factoid")},
                       {text_handle(attr::name, "MFACT"), label("Label of Many Facts"),
                        text_handle(attr::header_text, "Many Facts Header")},
                       six);
    s = step(s, [&] {
      // The template stands behind the marker here, so it is applied as an attribute like the name
      // and header.
      return factoid(f,
                     {after_creation(), text_handle(attr::template_name, "Common.Factoid"),
                      text_handle(attr::name, "MFACT2"), text_handle(attr::header_text, "Label center, value left"),
                      label("Label of Many Facts No. 2"), byte_of(attr::label_just, 'c'), byte_of(attr::value_just, 'l')},
                     {}, three_facts());
    });
    s = step(s, [&] {
      // Same layout of items as the factoid before, now with a separator character between label
      // and value.
      return factoid(f,
                     {after_creation(), text_handle(attr::template_name, "Common.Factoid"),
                      text_handle(attr::name, "MFACT3"), text_handle(attr::header_text, "Label: right, value center"),
                      byte_of(attr::label_just, 'r'), byte_of(attr::fact_separator, ':'), byte_of(attr::value_just, 'c')},
                     {}, three_facts());
    });
    return step(s, [&] {
      // The template stands before the marker: a creation item.
      return factoid(f,
                     {text_handle(attr::template_name, "Common.Factoid"), after_creation(),
                      text_handle(attr::name, "MFACT3"), text_handle(attr::header_text, "Label: left, value right"),
                      byte_of(attr::label_just, 'l'), byte_of(attr::fact_separator, ':'), byte_of(attr::value_just, 'r')},
                     {}, three_facts());
    });
  });
}

Status dux_factoid2(const CaseCall&) {
  return run_dux_case([](DuxFrame& f) {
    const double v = 12.345;
    // Labels the fact with the plain decimal number, so the output shows what the format was
    // given. `wide` picks the item type: `roman(7, false)` sends an int32 7, `roman(32767, true)`
    // a 64-bit 32767. The narrowing cast is only used for the small numbers.
    const auto roman = [](int64_t n, bool wide) {
      return ItemList{label(std::to_string(n)), wide ? item_i64(attr::scalar_value, n) : value_i32(static_cast<int32_t>(n)),
                      text_handle(attr::format_name, "ROMAN")};
    };
    // The facts without a value carry a label alone and introduce the group after them. The first
    // group keeps the value at 12.345 and changes one setting at a time, width 6 or decimals 0, 1,
    // 2 and 5, so a difference between those lines comes from that setting.
    const Facts facts = {
        {label("No Format Name Given")},
        {label("12.345 fw=6"), value(v), item_i32(attr::col_width, 6)},
        {label("12.345 fd=0"), value(v), item_i32(attr::decimals, 0)},
        {label("12.345 fd=1"), value(v), item_i32(attr::decimals, 1)},
        {label("12.345 fd=2"), value(v), item_i32(attr::decimals, 2)},
        {label("12.345 fd=5"), value(v), item_i32(attr::decimals, 5)},
        {label("ROMAN Format")},
        roman(2, false),
        roman(7, false),
        roman(32, false),
        roman(32767, true),
    };
    return factoid(f,
                   {text_handle(attr::template_name, "Common.Factoid"), after_creation(),
                    text_handle(attr::name, "factoid2"),
                    text_handle(attr::header_text, "Labels right with Sep, values right"), byte_of(attr::label_just, 'r'),
                    byte_of(attr::fact_separator, ':'), byte_of(attr::value_just, 'r')},
                   {}, facts);
  });
}

Status dux_factoid3(const CaseCall&) {
  return run_dux_case([](DuxFrame& f) {
    // A header of 51 characters in the manner of a printed analysis title.
    constexpr std::string_view header = "Panel Scores by Judge and Sample - Variable Y: ODOR";
    // Stops the build when an edit to the title changes its length, which the case is meant to
    // keep at 51.
    static_assert(header.size() == 51);
    return factoid(f,
                   {text_handle(attr::template_name, "Common.Factoid"), after_creation(),
                    text_handle(attr::name, "MFACT4"), text_handle(attr::header_text, header)},
                   {}, {{label("Label"), value("Fact")}, {label("Another Label"), value(666.0)}, {label("Label 3"), value_i32(42)}});
  });
}

Status dux_factoid4(const CaseCall&) {
  return run_dux_case([](DuxFrame& f) {
    // Shared items, copied into the facts that need them. A fact without `col2` names no column at
    // all.
    const AttributeItem col2 = item_i32(attr::column, 2);
    const AttributeItem w12 = item_i32(attr::col_width, 12);
    // The numeric facts differ only in decimals, -4 against 4, at the same width of 10. The word
    // formats come in pairs, lower and upper case: one has the 12 inside the format name, the
    // other gives the bare name with `w12` as a separate item. The column item stands first in one
    // fact and last in others, so its place in the list varies as well.
    const Facts a = {
        {label("Label"), value("Fact")},
        {label("Format 10.-4"), value(1234.56789), item_i32(attr::col_width, 10), item_i32(attr::decimals, -4)},
        {label("Format 10.4"), value(1234.56789), item_i32(attr::col_width, 10), item_i32(attr::decimals, 4)},
        {col2, label("col2, Label 3"), value_i32(42)},
        {label("Format words12."), value(12.0), text_handle(attr::format_name, "words12.")},
        {label("Format words Len=12"), value(12.0), text_handle(attr::format_name, "words"), col2, w12},
        {label("Format WORDS12."), value(12.0), text_handle(attr::format_name, "WORDS12.")},
        {label("Format WORDS Len=12"), value(12.0), text_handle(attr::format_name, "WORDS"), col2, w12},
    };
    Status s = factoid(f,
                       {text_handle(attr::template_name, "Common.Factoid"), after_creation(),
                        text_handle(attr::name, "factoid4"), text_handle(attr::header_text, "Multicol Factoids")},
                       {}, a);
    // Two facts without a column item against one for column 2 make the columns uneven, with a
    // separator set so that the row lacking a second fact can be looked at.
    return step(s, [&] {
      return factoid(f,
                     {text_handle(attr::template_name, "Common.Factoid"), after_creation(),
                      byte_of(attr::fact_separator, ':'), text_handle(attr::name, "factoid4a"),
                      text_handle(attr::header_text, "Multicol Factoids. Lose separator for uneven column lengths")},
                     {},
                     {{label("Label"), value("Fact 1a")}, {label("Label"), value("Fact 1b")},
                      {col2, label("Label"), value("Fact 2a")}});
    });
  });
}
