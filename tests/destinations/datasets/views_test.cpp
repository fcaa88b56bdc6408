// The destination's views other than the table view, through the output
// statement as a program uses it: equations and function trees, captured
// listings and graph segments, each read back with the host's reader. A
// step of the test's own (PROC DSMAKE) makes the outputs no procedure of the
// command makes: EQUATION, TREE, SEGMENT and LISTING statements.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "cli/step.h"
#include "host/classes/classes.h"
#include "host/services/by_variables.h"
#include "host/stores/dataset_face.h"
#include "host/core/faults.h"
#include "host/graphics/graph_library.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/services/print.h"
#include "host/services/results.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"
#include "yol/output/results/results_records.h"
#include "yol/output/server/server_data.h"
#include "support/data_set_reader.h"

namespace {
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

struct Maker {
  Object* manager = nullptr;
  Object* strings = nullptr;

  StringHandle h(std::string_view s) const { return yolv::yolstxt(strings, s.data(), size32(s.size())); }
  AttributeItem handle_item(int16_t id, std::string_view s) const {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = h(s);
    return it;
  }

  // y = 2.5 + 1 x - 3 z, under the tree template trees.eq.
  Status equation(std::string_view name) const {
    Object* e = nullptr;
    Status s = host_new_inst("yol", "equation", &e, nullptr);
    if (failed(s)) return s;
    s = send(e, sel::set_attrs, handle_item(attr::name, name), handle_item(attr::template_name, "trees.eq"));
    StringHandle names[] = {h("x"), h("z")};
    double coefficients[] = {1, -3};
    AttributeItem given = item_ptr(attr::term_names, names);
    given.type = 67;
    if (!failed(s))
      s = send(e, sel::equation, item_i32(attr::mapped_count, 2), handle_item(attr::dependent_name, "y"),
               item_double(attr::intercept, 2.5), item_ptr(attr::coefficients, coefficients), given);
    const Status d = host_delete(e);
    return failed(s) ? s : d;
  }

  // f(g(h(1), "k"), 2): a function tree three levels deep below its root.
  Status tree(std::string_view name) const {
    AttributeItem made = item_obj_out(attr::result_object);
    Status s = send(manager, sel::new_inst, item_text(attr::class_package, "yol"),
                    item_text(attr::class_name, "datatree"), made, item_i32(attr::output_properties, -1),
                    handle_item(attr::name, name));
    if (failed(s)) return s;
    Object* t = made.v.obj;
    AttributeItem output = item_obj_out(attr::positional);
    if (!failed(s = send(t, sel::init)))
      s = send(manager, sel::add_output, output, item_obj(attr::positional, t), handle_item(attr::view_name, "TREE_VIEW"));
    if (failed(s) && !output.v.obj) {
      host_delete(t);  // no output object took it
      return s;
    }
    const struct {
      AttributeItem value;
      int32_t level;
    } nodes[] = {{handle_item(0, "f"), 1}, {handle_item(0, "g"), 2}, {handle_item(0, "h"), 3},
                 {item_double(0, 1), 4},   {handle_item(0, "k"), 3}, {item_double(0, 2), 2}};
    for (const auto& n : nodes)
      if (!failed(s)) s = send(t, sel::put, n.value, item_i32(0, n.level));
    const Status termed = send(t, sel::term);
    const Status ended = output.v.obj ? send(manager, sel::end_output, item_obj(0, output.v.obj)) : 0;
    return failed(s) ? s : failed(termed) ? termed : ended;
  }

  Status segment(std::string_view name) const {
    GraphSegment g;
    g.name = "PIE";
    if (Status s = host_grseg_write("GLIB", "GSEG", g); failed(s)) return s;
    return send(manager, sel::add_grseg, item_text(attr::library, "GLIB"), item_text(attr::member, "GSEG"),
                item_text(attr::entry_name, "PIE"), handle_item(attr::name, name));
  }

  // A graph's data: x (a double with no width or decimals), Name (a text
  // of 6, given longer), N (an int32 with the format COMMA, no width), Group
  // (a string handle shown in 5), then a column the output's mask hides; two
  // rows.
  Status graph(std::string_view name, std::string_view nested = {}) const {
    struct Counted {
      int16_t capacity, length;
      int32_t pad;
      const char* text;
    };
    struct Row {
      double x;
      Counted label;
      int32_t n;
      StringHandle group;
      double hidden;
    };
    AttributeItem made = item_obj_out(attr::result_object);
    Status s = send(manager, sel::new_inst, item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                    made, item_i32(attr::separator, 0), handle_item(attr::name, name));
    if (failed(s)) return s;
    Object* data = made.v.obj;
    const struct {
      const char* name;
      int32_t type, offset, length, format_width;
      const char* format;
    } columns[] = {{"x", 5, offsetof(Row, x), 0, 0, nullptr},
                   {"Name", 20, offsetof(Row, label), 6, 0, nullptr},
                   {"N", 3, offsetof(Row, n), 0, 0, "COMMA"},
                   {"Group", 66, offsetof(Row, group), 0, 5, nullptr},
                   {"Hidden", 5, offsetof(Row, hidden), 0, 0, nullptr}};
    for (const auto& c : columns) {
      std::vector<AttributeItem> col = {handle_item(attr::name, c.name), item_i32(attr::value_type, c.type),
                                        item_i32(attr::offset, c.offset)};
      if (c.length) col.push_back(item_i32(attr::length, c.length));
      if (c.format_width) col.push_back(item_i32(attr::col_width, c.format_width));
      if (c.format) col.push_back(handle_item(attr::format_name, c.format));
      if (!failed(s)) s = send(data, sel::new_col, std::span<AttributeItem>(col));
    }
    if (!failed(s)) s = send(data, sel::odo_init);
    static constexpr char kMask[] = {1, 1, 1, 1, 0};
    AttributeItem output = item_obj_out(attr::positional);
    if (!failed(s))
      s = send(manager, sel::add_output, output, item_obj(attr::positional, data),
               handle_item(attr::view_name, "StatGraphView"),
               item_text(attr::column_mask, std::string_view(kMask, sizeof kMask)));
    if (failed(s) && !output.v.obj) {
      host_delete(data);  // no output object took it
      return s;
    }
    const Row rows[] = {{1.5, {0, 10, 0, "abcdefghij"}, 7, h("north"), 9},
                        {-2, {0, 2, 0, "ab"}, -1, h("southern"), 9}};
    // A graph of that name made while this one's output is open (nested in it).
    if (!failed(s) && !nested.empty()) s = graph(nested);
    for (const Row& r : rows)
      if (!failed(s)) s = send(data, sel::put, item_ptr(attr::source, const_cast<Row*>(&r)));
    const Status termed = send(data, sel::term);
    const Status ended = output.v.obj ? send(manager, sel::end_output, item_obj(0, output.v.obj)) : 0;
    return failed(s) ? s : failed(termed) ? termed : ended;
  }

  // Two by-groups of a data set's BY variables A (a text of 8) and B (a
  // number), a graph in each.
  Status by_graphs(std::string_view name) const {
    MemberDescriptor member{};
    DsHandle ds = 0, t = 0;
    Status s = host_member_descriptor("", "bysource", "DATA", &member);
    if (!failed(s)) s = xoopen(&ds, &member, ds_open::output);
    if (failed(s)) return s;
    char a[8];
    double b = 0;
    VariableDescriptor va, vb;
    xvnamei(&va);
    va.type = ds_type::character, va.length = 8, va.name = "A", va.name_length = 1;
    xvnamei(&vb);
    vb.type = ds_type::numeric, vb.length = 8, vb.name = "B", vb.name_length = 1;
    s = xvputi(ds, 2, 0, &t);
    if (!failed(s)) s = xvputd(t, &va, 0, a, 8);
    if (!failed(s)) s = xvputd(t, &vb, 0, &b, 8);
    if (!failed(s)) s = xvpute(t);
    const int32_t numbers[2] = {1, 2};
    void* values[2] = {a, &b};
    if (!failed(s)) s = host_by_declare(ds, numbers, values, 2);
    const AttributeItem set = item_i64(attr::positional, static_cast<int64_t>(ds));
    for (const auto& [text, number] : {std::pair{"x       ", 3.0}, std::pair{"y       ", 4.5}}) {
      std::memcpy(a, text, 8);
      b = number;
      if (!failed(s)) s = send(manager, sel::bygroup, set, item_i32(0, 1));
      if (!failed(s)) s = graph(name);
    }
    if (!failed(s)) s = send(manager, sel::bygroup, set, item_i32(0, 0));
    host_by_declare(ds, nullptr, nullptr, 0);
    xvputt(t);
    const Status closed = xoclose(ds, 0);
    return failed(s) ? s : closed;
  }

  // A listing: a heading line, a data line of `width` characters, and a line
  // of a type the listing does not keep.
  Status listing(int32_t width) const {
    host_print_line_size_override(width + 8);
    Status s = send(manager, sel::batch_start);
    const std::string wide(static_cast<size_t>(width), 'w');
    if (!failed(s)) {
      xpline("Heading", 7, 'h');
      xpline(wide.data(), width, 'd');
      xpline("Skipped", 7, 'x');
      xpline("Plain", 5);
      s = send(manager, sel::end_batch);
    }
    host_print_line_size_override(0);
    return s;
  }
};

// OWN path: the procedure opens QUVUSER.OWN itself and asks for the output
// of `path` to be written to it (the handle travels with the request);
// CLOSEOWN closes it.
DsHandle g_own = 0;
Status own_data_set(std::string_view path) {
  DataSetNameBlock block;
  host_nameblock_init(&block);
  host_nameblock_set_library(&block, "QUVUSER");
  host_nameblock_set_member(&block, "own");
  Status s = xoxopn(&g_own, &block, nullptr);
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  if (failed(s) || !b || !b->server.object) return failed(s) ? s : st::bad_item;
  return send(b->server.object, sel::dataset, item_text(attr::name, path),
              item_i64(attr::dataset_handle, static_cast<int64_t>(g_own)));
}

// The output of one DSMAKE statement word.
Status make_one(const Maker& m, const std::string& word, const std::string& arg) {
  if (word == "EQUATION") return m.equation(arg);
  if (word == "TREE") return m.tree(arg);
  if (word == "SEGMENT") return m.segment(arg);
  if (word == "GRAPH") return m.graph(arg);
  if (word == "NESTED") return m.graph(arg, arg);
  if (word == "BYGRAPHS") return m.by_graphs(arg);
  if (word == "LISTING") return m.listing(std::stoi(arg));
  if (word == "ENDRUN") return send(m.manager, sel::end_run);  // a run group ends, as an interactive procedure's RUN
  if (word == "OWN") return own_data_set(arg);
  if (word == "CLOSEOWN") return xoxclos(std::exchange(g_own, 0), dsface::kCloseFlags);
  if (word == "TRACKING") {  // the results window follows the output from here on
    SessionControlBlock* b = yolv::yolggcb(host_current_context());
    if (!b) return st::bad_item;
    b->options |= servopt::results_tracking;
    return 0;
  }
  return st::bad_item;
}

// FAILING word arg: the output made again and again with its Nth pool
// allocation failing, N = 1, 2 ... until one gets through untouched.
int32_t g_failing_attempts = 0;
Status make_failing(const Maker& m, const std::string& word, const std::string& arg) {
  for (int64_t n = 1; n < 5000; ++n) {
    faults::fail_nth(faults::Site::pool_allocation, n);
    const Status s = make_one(m, word, arg);
    const bool fired = faults::fired(faults::Site::pool_allocation);
    faults::reset();
    ++g_failing_attempts;
    if (!fired) return s;
  }
  return st::bad_item;
}

bool dsmake(StatementContext& context, Step& step) {
  ClassRecord* root = nullptr;
  if (failed(host_find_class("yol", "yol", &root))) return false;
  Object* factory = xobinit(host_current_context());
  AttributeItem items[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                           item_obj_out(attr::result_object), item_obj_out(attr::string_manager_out)};
  if (!factory || failed(send(factory, sel::new_inst, std::span<AttributeItem>(items)))) return false;
  const Maker m{items[2].v.obj, items[3].v.obj};
  bool ok = true;
  Statement st;
  while (step.next(&st)) {
    if (st.word.empty()) continue;
    Tokenizer tokens(st.text, st.position);
    tokens.next();
    const std::string arg = tokens.next().text;
    Status s = 0;
    if (st.word == "FAILING") s = make_failing(m, upper_case(arg), tokens.next().text);
    else s = make_one(m, st.word, arg);
    if (failed(s)) {
      context.error("DSMAKE " + st.word + " failed: " + std::to_string(static_cast<uint32_t>(s)));
      ok = false;
    }
  }
  host_delete(m.manager);
  return ok;
}

class DataSetViews : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);
    fs::create_directories(dir_ / "user");
    fs::create_directories(dir_ / "g");
    setenv("YOL_USER", (dir_ / "user").c_str(), 1);
    old_ = fs::current_path();
    fs::current_path(dir_);
    host_log_capture(&log_);
    table_ = standard_statements();
    table_.add_procedure("DSMAKE", dsmake);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    fs::current_path(old_);
    unsetenv("YOL_USER");
    fs::remove_all(dir_);
  }
  int32_t run(const std::string& program) {
    log_.clear();
    return run_program_text("views.yol",
                            "libname glib 'g';\n"
                            "proc template; define tree trees.eq / store=work.tmpl; type=equation; end; run;\n"
                            "YOL PATH (PREPEND) work.tmpl(READ);\n" +
                                program,
                            table_);
  }
  static testing_support::DataSetContents read(const std::string& member) {
    return testing_support::read_data_set("QUVUSER", member);
  }
  size_t count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  fs::path dir_ = fs::temp_directory_path() / ("yol-dsviews-" + std::to_string(::getpid()));
  fs::path old_;
  std::string log_;
  StatementTable table_;
};

std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// An equation with two terms: its leading value with a blank term, then one
// observation per term, all under the one left-hand side.
TEST_F(DataSetViews, AnEquationGivesItsLeadingValueThenOneObservationPerTerm) {
  ASSERT_EQ(run("YOL OUTPUT Fit = quvuser.eq;\nproc dsmake; equation Fit; run;\n"), 0) << log_;
  const auto eq = read("eq");
  EXPECT_EQ(eq.names, (std::vector<std::string>{"LeftHandSide", "Coefficient", "Term"}));
  const std::string y = padded("y", 50);
  EXPECT_EQ(eq.rows, (Rows{{y, "2.5", padded("", 80)}, {y, "1", padded("x", 80)}, {y, "-3", padded("z", 80)}}))
      << log_;
  // A second equation of the step joins the data set kept open.
  ASSERT_EQ(run("YOL OUTPUT Fit = quvuser.eq2;\nproc dsmake; equation Fit; equation Fit; run;\n"), 0) << log_;
  EXPECT_EQ(read("eq2").rows.size(), 6u);
}

// The persist modes across a run-group end and a procedure end: without
// PERSIST a request ends with its run group, PERSIST=RUN with the procedure,
// PERSIST=PROC goes on into the next one; _Run_ counts the run groups of a
// procedure, again from 1 in the next.
TEST_F(DataSetViews, RequestsEndAtRunGroupEndsByTheirPersistMode) {
  ASSERT_EQ(run("YOL OUTPUT Fit = quvuser.none;\nYOL OUTPUT Fit(PERSIST=RUN) = quvuser.run;\n"
                "YOL OUTPUT Fit(PERSIST=PROC) = quvuser.proc;\n"
                "proc dsmake; equation Fit; endrun x; equation Fit; run;\nproc dsmake; equation Fit; run;\n"
                "YOL OUTPUT CLOSE;\n"),
            0)
      << log_;
  const auto none = read("none");
  EXPECT_EQ(none.names, (std::vector<std::string>{"LeftHandSide", "Coefficient", "Term"}));
  EXPECT_EQ(none.rows.size(), 3u);  // the first run group's equation only
  const auto run_only = read("run");
  ASSERT_EQ(run_only.names.front(), "_Run_");
  std::vector<std::string> runs;
  for (const auto& row : run_only.rows) runs.push_back(row[0]);
  EXPECT_EQ(runs, (std::vector<std::string>{"1", "1", "1", "2", "2", "2"}));
  const auto proc = read("proc");
  ASSERT_EQ(proc.names.size(), 5u);
  EXPECT_EQ(proc.names[0], "_Proc_");
  runs.clear();
  for (const auto& row : proc.rows) runs.push_back(row[1]);
  EXPECT_EQ(runs, (std::vector<std::string>{"1", "1", "1", "2", "2", "2", "1", "1", "1"}));
  EXPECT_EQ(upper_case(proc.rows.front()[0]), "DSMAKE  ");
}

// The data sets a run announced to the results window through the server,
// in order: lib.member, or the file of a quoted name.
std::vector<std::string> announced() {
  std::vector<std::string> named;
  for (const ResultsNotice& n : host_results_take()) {
    if (n.cls != resnote::message_class || n.kind != resnote::output || n.arg != resnote::reported) continue;
    const auto* r = reinterpret_cast<const char*>(n.record.data());
    if (n.record.size() == static_cast<size_t>(resnote::ds::two_level_size)) {
      int16_t length = 0;
      std::memcpy(&length, r + resnote::ds::member_length, sizeof length);
      named.push_back(std::string(r, 8) + "." + std::string(r + resnote::ds::member, static_cast<size_t>(length)));
    } else {
      int32_t length = 0;
      std::memcpy(&length, r + resnote::ds::name_length, sizeof length);
      named.push_back(std::string(r + resnote::ds::name, static_cast<size_t>(length)));
    }
  }
  return named;
}

// Each data set is announced once per output level listed in the contents
// (the tree's own level, then the procedure's, once), by the name it was
// written to: a MATCH_ALL request's own member each time, the file of a
// quoted name.
TEST_F(DataSetViews, EachDataSetIsAnnouncedByTheNameItWasWrittenTo) {
  host_results_take();
  ASSERT_EQ(run("YOL OUTPUT Terms(MATCH_ALL) = quvuser.ann;\nproc dsmake; tracking on; tree Terms; tree Terms; run;\n"),
            0)
      << log_;
  EXPECT_EQ(announced(), (std::vector<std::string>{"quvuser .ann", "quvuser .ann", "quvuser .ann1"})) << log_;
  ASSERT_EQ(run("YOL OUTPUT Terms = \"t.ydat\";\nproc dsmake; tracking on; tree Terms; run;\n"), 0) << log_;
  EXPECT_EQ(announced(), (std::vector<std::string>{"t.ydat", "t.ydat"})) << log_;
  EXPECT_TRUE(fs::exists(dir_ / "t.ydat"));
}

// A data set the procedure opened itself: the output is written to the
// handle that came with the request, which the destination neither reopens
// nor closes; the procedure's close keeps every observation.
TEST_F(DataSetViews, AnOutputGoesToTheDataSetTheCallerOpened) {
  ASSERT_EQ(run("YOL OUTPUT CLOSE;\nYOL OUTPUT;\nproc dsmake; own Terms; tree Terms; closeown x; run;\n"), 0) << log_;
  EXPECT_EQ(count("ERROR"), 0u) << log_;
  const auto own = read("own");
  EXPECT_EQ(own.rows.size(), 5u) << log_;
  std::vector<std::string> written;  // no data set of a name of its own beside it
  for (const auto& f : fs::directory_iterator(dir_ / "user")) written.push_back(f.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"own.ydat"});
}

// A function tree three levels deep below its root: Level 2, 3, 4 in
// depth-first order, texts with a missing Value, numbers with a blank Text.
TEST_F(DataSetViews, AFunctionTreeIsWrittenDepthFirstWithItsLevels) {
  ASSERT_EQ(run("YOL OUTPUT Terms = quvuser.fn;\nproc dsmake; tree Terms; run;\n"), 0) << log_;
  const auto fn = read("fn");
  EXPECT_EQ(fn.names, (std::vector<std::string>{"LeftHandSide", "Level", "Value", "Text"}));
  const std::string f = padded("f", 50), blank = padded("", 80);
  EXPECT_EQ(fn.rows, (Rows{{f, "2", ".", padded("g", 80)},
                           {f, "3", ".", padded("h", 80)},
                           {f, "4", "1", blank},
                           {f, "3", ".", padded("k", 80)},
                           {f, "2", "2", blank}}))
      << log_;
}

// A graph segment is named by exactly one observation.
TEST_F(DataSetViews, AGraphSegmentGivesOneObservationNamingIt) {
  ASSERT_EQ(run("YOL OUTPUT Pie = quvuser.seg;\nproc dsmake; segment Pie; run;\n"), 0) << log_;
  const auto seg = read("seg");
  EXPECT_EQ(seg.names, (std::vector<std::string>{"_Libname_", "_Memname_", "_Entry_"}));
  EXPECT_EQ(seg.rows, (Rows{{"GLIB    ", padded("GSEG", 32), "PIE     "}})) << log_;
}

// The format each variable of a data set carries: name, width, decimals.
std::vector<std::string> formats(const std::string& member) {
  MemberDescriptor m{};
  DsHandle ds = 0;
  std::vector<std::string> out;
  if (host_member_descriptor("QUVUSER", member, "DATA", &m) != 0 || xoopen(&ds, &m, ds_open::input) != 0) return out;
  DataSetInfo info;
  xoinfo(ds, ds_info::variables, &info);
  for (int32_t i = 1; i <= info.value; ++i) {
    VariableDescriptor d{};
    xvname(ds, i, &d);
    out.push_back(std::string(d.format ? d.format : "", static_cast<size_t>(std::max<int16_t>(d.format_length, 0))) +
                  std::to_string(d.format_width) + "." + std::to_string(d.format_decimals));
  }
  xoclose(ds, 0);
  return out;
}

// A graph's data: one variable per visible column, numbers as doubles, texts
// cut at their slot; a number without width or decimals gets 12 and 3, and a
// format named without a width takes the format's own width and decimals.
TEST_F(DataSetViews, AGraphsDataGiveOneVariablePerVisibleColumn) {
  ASSERT_EQ(run("YOL OUTPUT Scores = quvuser.graph;\nproc dsmake; graph Scores; run;\n"), 0) << log_;
  const auto graph = read("graph");
  EXPECT_EQ(graph.names, (std::vector<std::string>{"x", "Name", "N", "Group"}));
  EXPECT_EQ(graph.rows, (Rows{{"1.5", "abcdef", "7", "north"}, {"-2", "ab    ", "-1", "south"}})) << log_;
  const std::vector<std::string> f = formats("graph");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], "D12.3");
  EXPECT_EQ(f[2], "COMMA6.0") << "the default width, not the least one";
}

// BY variables lead each data set with the current group's values: a
// number stays numeric, a text is character. The self-test's by-groups are
// named by their by-line, a text.
// An output routed to a request while another output's view writes its data
// set (nested in that output) joins the data set: its rows come first, as it
// ends first. A kept data set takes the next graph too; under MATCH_ALL the
// nested output joins the current data set and the next graph gets the next
// name.
TEST_F(DataSetViews, ANestedOutputJoinsTheDataSetBeingWritten) {
  const Rows two = {{"1.5", "abcdef", "7", "north"}, {"-2", "ab    ", "-1", "south"}};
  auto times = [&](size_t n) {
    Rows rows;
    for (size_t i = 0; i < n; ++i) rows.insert(rows.end(), two.begin(), two.end());
    return rows;
  };
  struct Case {
    const char* statement;
    std::vector<std::pair<std::string, Rows>> data_sets;
  } cases[] = {
      {"YOL OUTPUT Scores = quvuser.nest;", {{"nest", times(3)}}},
      {"YOL OUTPUT Scores(MATCH_ALL) = quvuser.nest;", {{"nest", times(2)}, {"nest1", times(1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ASSERT_EQ(run(std::string(c.statement) + "\nproc dsmake; nested Scores; graph Scores; run;\n"), 0) << log_;
    for (const auto& [member, rows] : c.data_sets) EXPECT_EQ(read(member).rows, rows) << member << "\n" << log_;
    EXPECT_EQ(count("ERROR"), 0u) << log_;
  }
}

TEST_F(DataSetViews, ByVariablesCarryTheCurrentGroup) {
  ASSERT_EQ(run("YOL OUTPUT Scores = quvuser.bygraph;\nYOL OUTPUT Test1 = quvuser.bytable;\n"
                "proc dsmake; bygraphs Scores; run;\nproc yoltest; case yolby1; run;\n"),
            0)
      << log_;
  const auto graphs = read("bygraph");
  EXPECT_EQ(graphs.names, (std::vector<std::string>{"A", "B", "x", "Name", "N", "Group"}));
  ASSERT_EQ(graphs.rows.size(), 4u) << log_;
  const std::vector<std::vector<std::string>> by = {{graphs.rows[0][0], graphs.rows[0][1]},
                                                    {graphs.rows[1][0], graphs.rows[1][1]},
                                                    {graphs.rows[2][0], graphs.rows[2][1]},
                                                    {graphs.rows[3][0], graphs.rows[3][1]}};
  EXPECT_EQ(by, (Rows{{"x       ", "3"}, {"x       ", "3"}, {"y       ", "4.5"}, {"y       ", "4.5"}}));
  const auto tables = read("bytable");
  ASSERT_EQ(tables.names.size(), 5u);
  EXPECT_EQ(tables.names[0], "LABEL");
  ASSERT_EQ(tables.rows.size(), 8u) << log_;
  EXPECT_EQ(tables.rows[0][0], padded("Region=North", 256));
  EXPECT_EQ(tables.rows[7][0], padded("Region=South", 256));
}

// Each output made with its Nth pool allocation failing, N = 1, 2 ... (a
// data set of its own each time, until a failure lets the request go):
// whatever failed, every data set written is whole, nothing leaks and the run
// goes on to its end.
TEST_F(DataSetViews, AFailedAllocationNeverLeavesAPartialDataSet) {
  const struct {
    const char* word;
    const char* path;
    size_t rows;
    size_t or_rows;  // what the outer output writes alone when the nested one failed
  } cases[] = {{"equation", "Fit", 3, 0},   {"tree", "Terms", 5, 0},          {"graph", "Scores", 2, 0},
               {"segment", "Pie", 1, 0},    {"listing 40", "BatchOutput", 3, 0}, {"nested", "Scores", 4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    g_failing_attempts = 0;
    const std::string word(c.word);
    const std::string statement = word.find(' ') == std::string::npos ? word + " " + c.path : word;
    // The failures are said as ERRORs; the step itself goes on to the end.
    run(std::string("YOL OUTPUT ") + c.path + "(MATCH_ALL) = quvuser.f;\nproc dsmake; failing " + statement +
        ";\nrun;\n");
    EXPECT_EQ(count("DSMAKE"), 0u) << log_;
    ASSERT_GT(g_failing_attempts, 1);
    for (const auto& f : fs::directory_iterator(dir_ / "user")) {
      const std::string member = f.path().stem().string();
      if (member.rfind("f", 0) != 0) continue;
      const size_t rows = read(member).rows.size();
      EXPECT_TRUE(rows == c.rows || (c.or_rows && rows == c.or_rows)) << member << " " << rows;
      fs::remove(f.path());
    }
  }
}

// A listing keeps its heading and data lines, and lines of carriage
// controls; a line of another type is left out. A line far wider than the
// usual print line is written whole.
TEST_F(DataSetViews, AListingKeepsItsDataAndHeadingLinesWhole) {
  ASSERT_EQ(run("YOL OUTPUT BatchOutput = quvuser.lines;\nproc dsmake; listing 1000; run;\n"), 0) << log_;
  const auto lines = read("lines");
  ASSERT_EQ(lines.names, (std::vector<std::string>{"type", "batch"}));
  ASSERT_EQ(lines.rows.size(), 3u) << log_;
  const size_t width = lines.rows[0][1].size();
  EXPECT_EQ(width, 1009u);  // the listing's line room
  EXPECT_EQ(lines.rows[0], (std::vector<std::string>{"h", padded("Heading", width)}));
  EXPECT_EQ(lines.rows[1], (std::vector<std::string>{"d", padded(std::string(1000, 'w'), width)}));
  EXPECT_EQ(lines.rows[2], (std::vector<std::string>{" ", padded("Plain", width)}));
}

// The self-test's listing cut by a fact table: the listing's ten lines before
// it (the lines after it go to the procedure's own listing).
TEST_F(DataSetViews, TheSelfTestsListingIsOneDataSet) {
  ASSERT_EQ(run("YOL OUTPUT BatchOutput = quvuser.batch;\nproc yoltest; case yoltable6; run;\n"), 0) << log_;
  const auto batch = read("batch");
  ASSERT_EQ(batch.rows.size(), 10u) << log_;
  for (size_t i = 0; i < batch.rows.size(); ++i)
    EXPECT_EQ(batch.rows[i][1].substr(0, 21), padded("Batch line number: " + std::to_string(i), 21));
}
}  // namespace
