// freq1: a crosstab of Sex by Age (two rows, three columns, 21 observations)
// sent through the task's manager as the frequency procedure sends one: an
// output whose view is the frequency view and whose template, TEST.CROSSTAB,
// exports the crosstab record, its statistic names and the table's total.
// A destination whose tagset asks for cubes writes it as one cube; the
// others write what their frequency view writes of a crosstab.
#include "host/classes/methods.h"
#include "selftest/quvyolte.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"
#include "standins/sample/crosstab_sample.h"

namespace {
const char* const kModules[] = {"QUVYOLTE"};

// The sample crosstab with two variables, built once: the procedure owns its
// arrays, the views write only the two work arrays.
struct Crosstab : CrosstabSample {
  Crosstab() {
    variables[0] = variable("Sex", "Sex of the pupil", 0);
    record.variable_total = 2;
    record.strata = nullptr;
    record.current_levels = nullptr;
  }
};

Crosstab& crosstab() {
  static Crosstab c;
  return c;
}

// TEST.CROSSTAB's export_interface: what a crosstab's template exports.
Status crosstab_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  crosstab().answer(count, items);
  return 0;
}

constexpr Method kMethods[] = {{sel::export_interface, crosstab_export, Bind::instance}};
}  // namespace

Status yolxtab(ClassRequest* request) {
  return setup_class(request, {"TEST", "CROSSTAB", "BASE.OBJECT", kModules, {}, 0}, kMethods);
}

Status yol_freq1(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(false);
  Object* templ = nullptr;
  Object* data = nullptr;
  s = step(s, [&] { return f.make(nullptr, "test", "crosstab", &templ); });
  s = step(s, [&] { return f.make(f.manager, "yol", "data", &data); });
  s = step(s, [&] { return send(data, sel::set_attrs, text_handle(attr::name, "CrossTabFreqs")); });
  s = step(s, [&] { return send(data, sel::init); });
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data), item_obj(attr::template_name, templ),
                         text_handle(attr::view_name, "FREQ_VIEW"), text_handle(attr::name, "CrossTabFreqs"),
                         text_handle(attr::label, "Table of Sex by Age")};
  s = step(s, [&] { return send(f.manager, sel::add_output, std::span<AttributeItem>(add)); });
  s = step(s, [&] { return send(data, sel::term); });
  s = step(s, [&] { return add[0].v.obj ? send(f.manager, sel::end_output, item_obj(0, add[0].v.obj)) : 0; });
  log_final(s);
  return s;
}
