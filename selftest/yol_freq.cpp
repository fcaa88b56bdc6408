// freq1: a crosstab of Sex by Age (two rows, three columns, 21 observations)
// sent through the task's manager as the frequency procedure sends one: an
// output whose view is the frequency view and whose template, TEST.CROSSTAB,
// exports the crosstab record, its statistic names and the table's total.
// A destination whose tagset asks for cubes writes it as one cube; the
// others write what their frequency view writes of a crosstab.
#include <array>
#include <cstring>

#include "destinations/generic/include/report/crosstab_cube.h"
#include "host/format_values.h"
#include "host/methods.h"
#include "selftest/quvyolte.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"

namespace {
const char* const kModules[] = {"QUVYOLTE"};

// The crosstab, built once: the procedure owns its arrays, the views write
// only the two work arrays.
struct Crosstab {
  std::array<CubeLevelText, 2> sexes = {{{1, "F"}, {1, "M"}}};
  std::array<CubeLevelText, 3> ages = {{{2, "10"}, {2, "20"}, {2, "30"}}};
  std::array<CubeVariable, 2> variables{};
  CrosstabOptions options{};
  CrosstabCube record{};
  CubeStatisticNames names{};
  std::array<double, 6> counts = {1, 2, 3, 4, 5, 6};
  std::array<double, 2> row_totals = {6, 15};
  std::array<double, 3> column_totals = {5, 7, 9};
  std::array<double, 3> sums{};
  std::array<double, 3> expected{};
  double total = 21;

  Crosstab() {
    const char* statistics[10] = {"Frequency", "Expected",    "Deviation", "Cell Chi-Square", "Tot Pct",
                                  "Percent",   "Col Pct",     "Row Pct",   "Cum Col Pct",     "Total"};
    for (int k = 0; k < 10; ++k) {
      std::memset(names[k], ' ', kCubeNameWidth);
      std::memcpy(names[k], statistics[k], std::strlen(statistics[k]));
    }
    variables[0] = variable("Sex", "Sex of the pupil", sexes.data(), 2);
    variables[1] = variable("Age", "", ages.data(), 3);
    record.variables = variables.data();
    record.variable_total = 2;
    record.options = &options;
    record.print_labels = 1;
    record.table_number = 1;
    record.row_stride = 3;
    record.rows = 2;
    record.columns = 3;
    record.missing_value = host_missing_value('.');
    record.percent_base = total;
    record.counts = counts.data();
    record.count_total = static_cast<int64_t>(counts.size());
    record.row_totals = row_totals.data();
    record.column_totals = column_totals.data();
    record.cumulative = sums.data();
    record.expected = expected.data();
  }
  static CubeVariable variable(const char* name, const char* label, const CubeLevelText* levels, int32_t count) {
    CubeVariable v;
    v.name = name;
    v.name_length = static_cast<int16_t>(std::strlen(name));
    v.label = label;
    v.label_length = static_cast<int16_t>(std::strlen(label));
    v.levels = levels;
    v.level_count = count;
    return v;
  }
};

Crosstab& crosstab() {
  static Crosstab c;
  return c;
}

// TEST.CROSSTAB's export_interface: what a crosstab's template exports.
Status crosstab_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Crosstab& c = crosstab();
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::crosstab_record) it.v.ptr = &c.record;
    else if (it.id == attr::statistic_names) it.v.ptr = &c.names;
    else if (it.id == attr::table_total) it.v.d = c.total;
    else if (it.id == attr::crosstab_flags) it.v.i32 = 0;
    else if (it.id == attr::output_number) it.v.i32 = 1;
  }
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
