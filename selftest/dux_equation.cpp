// The equation case: three equations with left-hand sides and values,
// coefficient arrays, term names as name records and as string handles, zero
// coefficients, and a template of its own.
#include "host/classes/methods.h"
#include "selftest/dux_cases.h"
#include "selftest/dux_frame.h"
#include "yol/include/yol_services.h"

namespace {
AttributeItem lhs(std::string_view text) { return text_handle(attr::dependent_name, text); }
AttributeItem terms(int32_t n) { return item_i32(attr::mapped_count, n); }
// The item holds only the address, so the array must stay alive until the call that uses it has
// returned.
AttributeItem coefficients(const double* v) { return typed_ptr(attr::coefficients, duxty::doubles, v); }
AttributeItem names(const NameRecord* r) { return typed_ptr(attr::term_names, duxty::records, r); }

// An equation made on the context, its calls in order, and its deletion.
template <class Calls>
Status equation(DuxFrame& f, const ItemList& creation, Calls calls) {
  Object* e = nullptr;
  // The marker goes in front of everything the case passes, so its template, name and texts are
  // all applied as attributes.
  ItemList items = {item_i32(attr::separator, -1)};
  items.insert(items.end(), creation.begin(), creation.end());
  Status s = f.make(f.factory, "equation", items, &e);
  if (failed(s)) return s;
  // When a call fails, the drop below is skipped and the equation stays with the frame, which
  // deletes it on the way out; the script's status is kept.
  s = calls(e);
  return step(s, [&] { return f.drop(e); });
}

// Equations 2 and 3: three lines, the last a left-hand side with a value of
// 0 and no terms.
Status three_lines(Object* e, const double* v, const NameRecord* x, const char* const lhs_names[3]) {
  // Three terms read the first three entries of both arrays: 2.1, 3.2 and -4.2 with X1, X2 and X3.
  Status s = call_items(e, sel::equation, {lhs(lhs_names[0]), terms(3), coefficients(v), names(x)});
  s = step(s, [&] {
    // Both pointers move on by two, so coefficient and name still belong together: the single term
    // is -4.2 with X3.
    return call_items(e, sel::equation, {lhs(lhs_names[1]), terms(1), coefficients(v + 2), names(x + 2)});
  });
  return step(s, [&] {
    return call_items(e, sel::equation, {lhs(lhs_names[2]), item_double(attr::intercept, 0)});
  });
}
}  // namespace

Status dux_add_equation(const CaseCall&) {
  static constexpr double kV[5] = {2.1, 3.2, -4.2, 0, 0};
  static constexpr double kW[5] = {0, 0, 0, 0.9, -1.0};
  const double v[5] = {kV[0], kV[1], kV[2], kV[3], kV[4]};
  const double w[5] = {kW[0], kW[1], kW[2], kW[3], kW[4]};
  return run_dux_case([&](DuxFrame& f) {
    NameRecord x[5];
    // Numbering from 1 gives X1 to X5, so `x[i]` names the term that `v[i]` and `w[i]` weigh.
    name_records(x, 5, "X%d", 1);
    Status s = equation(f,
                        {text_handle(attr::template_name, "Common.Equation"), text_handle(attr::name, "eqn1a"),
                         text_handle(attr::header_text, "And The Answer Is....")},
                        [&](Object* e) {
                          // All five terms are passed, including the zero coefficients of X4 and
                          // X5.
                          Status r = call_items(e, sel::equation,
                                                {lhs("X1"), item_double(attr::intercept, 1.23), terms(5), coefficients(v), names(x)});
                          // This line starts with an intercept and no terms. It must come before
                          // the loop, whose `add` calls supply its terms.
                          r = step(r, [&] { return call_items(e, sel::equation, {lhs("X2"), item_double(attr::intercept, 3.45)}); });
                          // The extra coefficients go to the line of X2, one term at a time.
                          for (int i = 0; i < 5; ++i) {
                            StringHandle term = yolv::yoltxt(x[i].text, x[i].length);
                            r = step(r, [&] {
                              // The item points at the local handle, which works because `step`
                              // runs the call at once, within the same pass of the loop. The
                              // coefficients go over as 0, 0, 0, 0.9 and -1.0, so zeros are sent
                              // singly here too.
                              return call_items(e, sel::add,
                                                {terms(1), coefficients(&w[i]), typed_ptr(attr::term_names, duxty::handles, &term)});
                            });
                          }
                          return r;
                        });
    s = step(s, [&] {
      static const char* const kLhs[3] = {"lhs1", "lhs2", "lhs3"};
      return equation(f,
                      {text_handle(attr::template_name, "Common.Equation"), text_handle(attr::name, "eqn1b"),
                       text_handle(attr::label, "Label of eqn1b"),
                       text_handle(attr::header_text, "Estimates as the analyst's notebook gives them")},
                      [&](Object* e) { return three_lines(e, v, x, kLhs); });
    });
    return step(s, [&] {
      static const char* const kLhs[3] = {"one", "two", "drie"};
      // Same three lines as the second equation, but under another template and with other
      // left-hand sides.
      return equation(f,
                      {text_handle(attr::template_name, "yol.test.eqf"), text_handle(attr::name, "eqn1c"),
                       text_handle(attr::label, "Label of eqn1c"), text_handle(attr::header_text, "Testing FORMAT=....")},
                      [&](Object* e) { return three_lines(e, v, x, kLhs); });
    });
  });
}
