// A crosstab as the frequency procedure hands it to a frequency view (the
// stand-ins' sample: a 2x3 table of Sex by Age unless a case changes it), and
// a template class whose export_interface gives it, as a crosstab's template
// does.
#pragma once
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "standins/sample/crosstab_sample.h"
#include "support/class_builder.h"

namespace testing_support {

// The stand-ins' sample crosstab, output number 4, its expected values left
// over from an earlier table until a view writes them.
struct CrosstabFixture : CrosstabSample {
  CrosstabFixture() {
    output_number = 4;
    stale_expected = -7;
    point();
  }
};

// TXTAB.TEMPLATE: exports the current fixture.
inline CrosstabFixture*& current_crosstab() {
  static CrosstabFixture* x = nullptr;
  return x;
}

inline Status crosstab_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CrosstabFixture* x = current_crosstab();
  if (!x) return st::bad_item;
  x->answer(count, items);
  return 0;
}

inline void add_crosstab_template_class() {
  add_test_class({"TXTAB", "TEMPLATE", "BASE.OBJECT", 0, {{sel::export_interface, crosstab_export}}, {}});
}

}  // namespace testing_support
