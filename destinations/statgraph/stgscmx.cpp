// TEMPLATE.STGSCATTERMATRIX: every pair of a list of variables plotted
// against each other. When the description is written it expands into a
// "StatLayoutLattice": scatter plots off the diagonal; on the diagonal the
// variable's name, or an overlay of density plots over columns the compiler
// generated (histogram, normal, kernel); axes along the four edges, or row
// and column headers. A second list makes the matrix rectangular: its
// variables are the rows, and there is no diagonal.
//
// Every event carries the one attribute collection, whose adds replace: an
// attribute stays in force for the later events until it is added again.
//
// Stored after the base's sections: 3516, the variables, the row variables, 614.
#include <algorithm>
#include <string>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stgstore.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
// Fits the longest generated name for a 32-character variable: 7 for "KERNEL_" or "NORMAL_", 32, 3
// for the underscores and 1 for the axis letter make 43.
constexpr size_t kGeneratedNameLength = 43;
constexpr int32_t kMostCells = 9999;

// A variable of the lattice: its name after dynamic-variable replacement and
// the name as the template gives it (the generated columns are named after it).
struct Variable {
  // Used for the xvar and yvar of the scatter plots and for the names shown; `written` serves only
  // to build the names of generated columns.
  std::string name;
  std::string written;
};

// In a square matrix `rows` is a copy of `columns`, so equal indexes mean the same variable; cells
// relies on this to find the diagonal.
struct Matrix {
  std::vector<Variable> columns;
  std::vector<Variable> rows;
  bool square = true;
  bool histogram = false, normal = false, kernel = false;
  // True only when density plots are to be drawn. A square matrix with no switch on still has
  // diagonal cells, but they show the variable's name.
  bool diagonal() const { return square && (histogram || normal || kernel); }
};

// The names of the list that are data columns.
Status kept_variables(const ValueContext& c, Object* list, std::vector<Variable>* out) {
  const int32_t n = stg_count(list);
  // List positions start at 1. Order and repeats are kept, so a name listed twice gives two
  // columns.
  for (int32_t i = 1; i <= n; ++i) {
    AttributeItem name = item_of(attr::node_value, ty::handle);
    Status s = send(list, sel::get, item_i32(attr::position, i), name);
    if (failed(s)) return s;
    StringHandle resolved = nullptr;
    const auto written = static_cast<StringHandle>(name.v.ptr);
    // The dictionary is asked about the replaced name, so a dynamic variable is judged by its
    // value. A name that is not a column is dropped without an error.
    if (failed(s = stg_dynamic_name(c.tables, c.strings, written, &resolved))) return s;
    if (stg_is_column(c.dictionary, resolved))
      out->push_back({stg_text(c.strings, resolved), stg_text(c.strings, written)});
  }
  return 0;
}

// Holds references to the call and context of write_matrix, so it must not outlive that call.
struct Writer {
  const ScriptCall& call;
  const ValueContext& c;
  Object* attributes;

  Status add(std::string_view name, std::string_view value) const {
    return stg_add_attribute(attributes, name, value);
  }
  Status event(std::string_view element, StgEvent kind) const {
    // Finish and name-only events go out bare. Start and complete events carry the whole
    // collection, including what earlier steps left there.
    return stg_event(call, element, kind, kind == StgEvent::finish || kind == StgEvent::name_only ? nullptr : attributes);
  }
  // A dictionary name given as text.
  bool column(std::string_view name) const {
    StringHandle h = yolv::yolstxt(c.strings, name.data(), size32(name.size()));
    return stg_is_column(c.dictionary, h);
  }
};

// Writes one axis per row or column, alternating between ticks with values and bare ticks. With a
// count of 3 and `values_first` true the displays are "TICKS VALUES", "TICKS", "TICKS VALUES". The
// opposite edge is called with the other setting, so each row or column shows its values on one
// side only.
Status axis_container(const Writer& w, std::string_view container, size_t count, bool values_first) {
  Status s = w.event(container, StgEvent::name_only);
  if (!failed(s)) s = w.add("axisobj", "true");
  if (!failed(s)) s = w.add("ticklabeling", "THIN");
  for (size_t j = 0; j < count && !failed(s); ++j) {
    const bool values = (j % 2 == 0) == values_first;
    s = w.add("display", values ? "TICKS VALUES" : "TICKS");
    if (!failed(s)) s = w.event("StatAxis", StgEvent::complete);
  }
  return failed(s) ? s : w.event(container, StgEvent::finish);
}

Status header(const Writer& w, std::string_view element, const std::vector<Variable>& vars) {
  Status s = w.event(element, StgEvent::name_only);
  for (const Variable& v : vars) {
    // Each add replaces the previous name, so one entry is written per variable with just its own
    // text.
    if (!failed(s)) s = w.add("textvalue", v.name);
    if (!failed(s)) s = w.event("StatEntryString", StgEvent::start);
    if (!failed(s)) s = w.event("StatEntryString", StgEvent::finish);
  }
  return failed(s) ? s : w.event(element, StgEvent::finish);
}

// One density plot of a diagonal cell, over the columns generated for the
// variable; left out when they were not generated for this graph.
Status density(const Writer& w, std::string_view prefix, const Variable& v, std::string_view element,
               std::string_view pattern) {
  auto generated = [&](std::string_view axis) {
    // Built from the name as written in the template, not the replaced one: "height" with prefix
    // "BIN_" gives "BIN_height___X" and "BIN_height___Y".
    std::string name = std::string(prefix) + v.written + "___" + std::string(axis);
    if (name.size() > kGeneratedNameLength) name.resize(kGeneratedNameLength);
    return name;
  };
  const std::string x = generated("X"), y = generated("Y");
  // Both columns must exist. The test comes before the adds, so a plot that is left out changes
  // nothing in the collection and counts as success.
  if (!w.column(x) || !w.column(y)) return 0;
  Status s = w.add("xvar", x);
  if (!failed(s)) s = w.add("yvar", y);
  // An empty pattern adds nothing and leaves the collection's line pattern as it is.
  if (!failed(s) && !pattern.empty()) s = w.add("linepattern", pattern);
  return failed(s) ? s : w.event(element, StgEvent::complete);
}

Status diagonal_cell(const Writer& w, const Matrix& m, const Variable& v) {
  Status s = 0;
  // Without densities the cell is a bordered entry with the variable's name, and xvar and yvar are
  // not touched.
  if (!m.diagonal()) {
    if (!failed(s = w.add("textvalue", v.name)) && !failed(s = w.add("border", "true")) &&
        !failed(s = w.event("StatEntryString", StgEvent::start)))
      s = w.event("StatEntryString", StgEvent::finish);
    return s;
  }
  if (failed(s = w.event("StatLayoutOverlay", StgEvent::name_only))) return s;
  // "NONE" is added once and serves both axes, since only `type` is replaced between the two
  // events.
  if (!failed(s)) s = w.add("display", "NONE");
  if (!failed(s)) s = w.add("type", "X");
  if (!failed(s)) s = w.event("StatAxis", StgEvent::complete);
  if (!failed(s)) s = w.add("type", "Y");
  if (!failed(s)) s = w.event("StatAxis", StgEvent::complete);
  // Displaces "NONE", which would otherwise go out with the density plots that follow.
  if (!failed(s)) s = w.add("display", "");
  if (!failed(s) && m.histogram) s = density(w, "BIN_", v, "StatHistogram", "");
  if (!failed(s) && m.normal) s = density(w, "NORMAL_", v, "StatSeries", "SOLID");
  if (!failed(s) && m.kernel) s = density(w, "KERNEL_", v, "StatSeries", "DASH");
  return failed(s) ? s : w.event("StatLayoutOverlay", StgEvent::finish);
}

// Writes the cells row by row. Three variables in a square matrix give 6 scatter plots and 3
// diagonal cells; 2 rows by 3 columns give 6 scatter plots.
Status cells(const Writer& w, const Matrix& m) {
  // Added once and never replaced here, so it goes with every scatter plot of the matrix.
  Status s = w.add("noaxis", "true");
  for (size_t r = 0; r < m.rows.size() && !failed(s); ++r) {
    const Variable& row = m.rows[r];
    // Set once per row; within the row only xvar changes from one scatter plot to the next.
    s = w.add("yvar", row.name);
    for (size_t col = 0; col < m.columns.size() && !failed(s); ++col) {
      if (m.square && r == col) {
        s = diagonal_cell(w, m, row);
        // The density plots replaced yvar with a generated column. Without this the scatter plots
        // to the right of the diagonal would be drawn against that column instead of the row's
        // variable.
        if (!failed(s) && m.diagonal()) s = w.add("yvar", row.name);
      } else {
        s = w.add("xvar", m.columns[col].name);
        if (!failed(s)) s = w.event("StatScatter", StgEvent::complete);
      }
    }
  }
  return s;
}

// Opens the lattice and writes its axes, headers and cells, but does not close it: write_matrix
// sends the finish after the children.
Status lattice(const Writer& w, const Matrix& m) {
  // Caps the number as written: 12000 rows would be given as "9999".
  const auto count = [](size_t n) { return std::to_string(std::min<size_t>(n, kMostCells)); };
  Status s = w.add("rows", count(m.rows.size()));
  if (!failed(s)) s = w.add("columns", count(m.columns.size()));
  if (!failed(s)) s = w.add("rowgutter", "3");
  if (!failed(s)) s = w.add("columngutter", "3");
  // Common ranges and edge axes belong to a matrix without density plots; with them, the headers
  // below take the place of the axes.
  if (!m.diagonal()) {
    if (!failed(s)) s = w.add("hrange", "union");
    if (!failed(s)) s = w.add("vrange", "union");
  }
  if (!failed(s)) s = w.event("StatLayoutLattice", StgEvent::start);
  if (!m.diagonal()) {
    if (!failed(s)) s = axis_container(w, "StatLayoutRowAxis", m.rows.size(), true);
    if (!failed(s)) s = axis_container(w, "StatLayoutRow2Axis", m.rows.size(), false);
    if (!failed(s)) s = axis_container(w, "StatLayoutColumnAxis", m.columns.size(), false);
    if (!failed(s)) s = axis_container(w, "StatLayoutColumn2Axis", m.columns.size(), true);
  }
  // A square matrix without densities needs no headers, because its diagonal already shows the
  // names. A rectangular one gets both axes and headers.
  if (!m.square || m.diagonal()) {
    if (!failed(s)) s = header(w, "StatLayoutRowHeader", m.rows);
    if (!failed(s)) s = header(w, "StatLayoutColumnHeader", m.columns);
  }
  return failed(s) ? s : cells(w, m);
}

Status write_matrix(Object* self, ClassRecord* context, const ScriptCall& call, Object* attributes, const void*) {
  ValueContext c = stg_element_context(call);
  c.pool = self->pool;
  const MatrixData* d = matrix_data(self);
  Matrix m;
  uint8_t flags[kFlagAreaSize] = {};
  // The export answers these in place; each is read afterwards through its own status and value.
  AttributeItem switches[3] = {item_of(attr::histogram_switch, ty::i32), item_of(attr::normal_switch, ty::i32),
                               item_of(attr::kernel_switch, ty::i32)};
  Status s = stg_export(self, c, switches, flags);
  if (!failed(s)) s = kept_variables(c, d->variables, &m.columns);
  if (failed(s)) return s;
  // Decided before any event is sent, so no half-written lattice is left behind. Answering 0 makes
  // this a warning, not a failure of the graph.
  if (m.columns.empty()) {
    host_log_warning("The scatter-plot matrix has no variable that is a data column of the graph: it is not drawn.");
    return 0;
  }
  if (failed(s = kept_variables(c, d->row_vars, &m.rows))) return s;
  // Judged by the rows that were kept: a row list in which no name is a data column counts as no
  // list, and the matrix becomes square.
  m.square = m.rows.empty();
  if (m.square) m.rows = m.columns;
  // A switch whose item has a nonzero status counts as off, the same as a value of 0.
  auto on = [](const AttributeItem& it) { return it.status == 0 && item_int(it) != 0; };
  m.histogram = on(switches[0]);
  m.normal = on(switches[1]);
  m.kernel = on(switches[2]);
  const Writer w{call, c, attributes};
  if (failed(s = lattice(w, m))) return s;
  // The copy keeps `call` intact for the finish event, which still needs it.
  std::array<AttributeItem, kScriptItems> items = call.items;
  if (failed(s = send_to(self, context->parent, sel::script_out_children, std::span<AttributeItem>(items)))) return s;
  // The attributes added for the cells stay in force until removed, so they are cleared here
  // before they can reach whatever is written next.
  if (failed(s = send(attributes, sel::remove_all))) return s;
  return w.event("StatLayoutLattice", StgEvent::finish);
}

Status matrix_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  // The parent answers the new object in items[0]; without one there is nothing to give lists to.
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  MatrixData* d = matrix_data(o);
  s = stg_new_owned_list(o, &d->variables, attr::matrix_vars);
  // Made only if the first list was, which is why matrix_delete tests each pointer before deleting
  // it.
  if (!failed(s)) s = stg_new_owned_list(o, &d->row_vars, attr::row_vars);
  trace.exit();
  return stg_new_done(s, items);
}

Status matrix_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  {
    TraceGuard trace(self, context, selector);
    MatrixData* d = matrix_data(self);
    // The object owns both lists, so they go before the parent's delete, while the instance data
    // can still be read.
    for (Object** list : {&d->variables, &d->row_vars}) {
      if (*list) host_delete(*list);
      *list = nullptr;
    }
  }
  // The parent's status is dropped: this delete answers 0 in every case.
  call_fixed(self, context->parent, sel::delete_, count, items);
  return 0;
}

Status matrix_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const MatrixData* d = matrix_data(self);
  // The tag and the order of the two lists must match matrix_restore, or saved variables would
  // come back as row variables.
  return stg_reported(stg_persist_level(self, context, count, items, tag::matrix_lists, {d->variables, d->row_vars}));
}

Status matrix_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const MatrixData* d = matrix_data(self);
  return stg_reported(stg_restore_level(self, context, count, items, tag::matrix_lists, {d->variables, d->row_vars}));
}

Status matrix_script(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // No extra argument is passed, so write_matrix leaves its last parameter unnamed.
  return stg_script_element(self, context, count, items, write_matrix);
}
}  // namespace

Status stgscmx(ClassRequest* request) {
  // Unlike the plain plots, this class also registers persist and restore, because it stores two
  // lists of its own.
  static constexpr Method kMethods[] = {
      {sel::new_, matrix_new, Bind::class_method},
      {sel::delete_, matrix_delete, Bind::instance},
      {sel::persist_yourself, matrix_persist, Bind::instance},
      {sel::restore_yourself, matrix_restore, Bind::instance},
      {sel::script_out, matrix_script, Bind::instance},
  };
  return setup_class(request,
                     {"TEMPLATE", "STGSCATTERMATRIX", "TEMPLATE.STGGRAPH2D", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(MatrixData)), 1},
                     kMethods);
}
