// The allocation-failure loop over the template-store path: templates and
// styles (the compiler's writing side bound in) persisted into a store and
// restored from it by name, and the path's own edits and lookups. Each row runs
// with its Nth pool allocation, then its Nth item-store write, failing (see
// support/failure_loop.h); a failed write must leave version 1 in the store.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/parsing/macros.h"
#include "host/core/pools.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/include/string_services.h"
#include "yol/include/style_element.h"
#include "yol/include/template_column.h"
#include "yol/include/template_element.h"
#include "yol/include/template_table.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/os_manager.h"
#include "yol/stores/template_lookup.h"
#include "yol/include/parser_driver.h"
#include "yolm/quvyolm.h"
#include "event_class.h"

using namespace testing_support;

namespace {

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// A member's bytes under QUVUSER.TEMPLAT, or "<none>".
std::string stored(std::string_view path) {
  IsHandle store = 0, m = 0;
  if (failed(xysopen(0, &store, "QUVUSER.TEMPLAT", 15, nullptr, is_kind::store, is_access::read, nullptr)))
    return "<none>";
  OpenRecord r{};
  std::string bytes = "<none>";
  if (!failed(xysopen(store, &m, path.data(), size32(path.size()), nullptr, is_kind::member,
                      is_access::read | is_access::whole, &r)))
    bytes.assign(reinterpret_cast<const char*>(r.buffer), static_cast<size_t>(r.length));
  xysclos(store, 0);
  return bytes;
}

// A session with the default template path over fresh libraries, the compiler
// module in process, and version 1 of a template and of a style stored under
// "Base.Loop" and "Styles.Loop"; version 2 of each is made, not stored.
struct PathEnv : SessionEnv {
  PathEnv() {
    host_register_module("quvyolm", quvyolm);
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    strings = b ? b->string_manager : nullptr;
    EXPECT_NE(yolggcb(nullptr), nullptr);
    EXPECT_EQ(host_new_inst("yol", "os_manager", &paths, nullptr), 0);
    EXPECT_EQ(yolsitm(paths), 0);
    EXPECT_EQ(persist("Base.Loop", make_template("Total 1")), 0);
    EXPECT_EQ(persist("Styles.Loop", make_style("2CM")), 0);
    template_v1 = stored("Base\\Loop\\_def_");
    style_v1 = stored("Styles\\Loop\\_def_");
    EXPECT_NE(template_v1, "<none>");
    EXPECT_NE(style_v1, "<none>");
    template_v2 = make_template("Total 2");
    style_v2 = make_style("3CM");
  }
  ~PathEnv() {
    for (auto it = made.rbegin(); it != made.rend(); ++it) host_delete(*it);
    if (paths) host_delete(paths);
    EXPECT_EQ(itemstore_open_handles(), 0);
  }

  StringHandle handle(std::string_view t) const { return yolstxt(strings, t.data(), size32(t.size())); }
  Object* element(std::string_view cls) {
    Object* o = nullptr;
    AttributeItem manager = item_obj(attr::string_manager, strings);
    EXPECT_EQ(host_new_inst("TEMPLATE", cls, &o, nullptr, 1, &manager), 0);
    if (o) made.push_back(o);
    return o;
  }
  Status set_text(Object* o, int16_t id, std::string_view text) {
    AttributeItem items[2] = {handle_item(id, handle(text)), item_i32(attr::tmpl_kind, tkind::plain_text)};
    return send(o, sel::set_attrs, items);
  }
  Status attach(Object* o, std::string_view name, Object* child) {
    AttributeItem items[2] = {handle_item(0, handle(name)), item_obj(attr::positional, child)};
    return send(o, sel::set_obj, items);
  }
  // A template with a text and a child column with a name and a text.
  Object* make_template(std::string_view total) {
    Object* t = element("template");
    Object* column = element("column");
    EXPECT_EQ(set_text(column, attr::name, "Amount"), 0);
    EXPECT_EQ(set_text(column, -tag::text, "Sum"), 0);
    EXPECT_EQ(attach(t, "Amount", column), 0);
    EXPECT_EQ(set_text(t, 268, total), 0);
    return t;
  }
  // A style with an element "Data" that has a width.
  Object* make_style(std::string_view width) {
    Object* s = element("style");
    Object* data = element("style");
    EXPECT_EQ(set_text(data, attr::name, "Data"), 0);
    AttributeItem value = item_text(675, width);
    EXPECT_EQ(send(data, sel::set_property, value), 0);
    EXPECT_EQ(attach(s, "Data", data), 0);
    return s;
  }

  Status persist(std::string_view name, Object* o) {
    AttributeItem items[4] = {item_text(attr::positional, name), item_obj(attr::positional, o), item_obj(attr::positional, strings), item_i32(attr::positional, 0)};
    return send(paths, sel::persist, std::span(items, 4));
  }
  // Restores a name through the path and lets the object go again.
  Status restore(std::string_view name) {
    AttributeItem items[4] = {item_text(attr::positional, name), item_obj(attr::positional, strings), item_obj(attr::positional, nullptr), item_obj_out(attr::positional)};
    Status s = send(paths, sel::restore, std::span(items, 4));
    if (items[3].v.obj) restore_cache_drop(items[3].v.obj);
    if (!failed(s) && !items[3].v.obj) return st::entry_not_found;
    return s;
  }
  Status add(std::string_view library, std::string_view member, int32_t access) {
    AttributeItem items[4] = {item_i32(attr::position, kAppendPosition), item_i32(attr::access, access),
                              item_text(attr::library, library), item_text(attr::member, member)};
    return send(paths, sel::add, std::span(items, 4));
  }
  std::string path_text() {
    EXPECT_EQ(send(paths, sel::set_macro_var), 0);
    std::string value;
    macro_get("SYSYOLPATH", &value);
    return value;
  }

  TempLibraries libraries{"loop", TempLibraries::Help::present};
  Object* strings = nullptr;
  Object* paths = nullptr;
  std::vector<Object*> made;
  std::string template_v1, style_v1;
  Object* template_v2 = nullptr;
  Object* style_v2 = nullptr;
};

void holds_version_1(PathEnv& e) {
  EXPECT_EQ(stored("Base\\Loop\\_def_"), e.template_v1);
  EXPECT_EQ(stored("Styles\\Loop\\_def_"), e.style_v1);
}

// A store added to the path and the path published; on failure the path is as it was.
Status add_store(PathEnv& e) {
  Status s = e.add("WORK", "EXTRA", osaccess::update);
  if (failed(s)) return s;
  EXPECT_EQ(e.path_text(), " QUVUSER.TEMPLAT(UPDATE) QUVHELP.TMPLMST(READ) WORK.EXTRA(UPDATE)");
  AttributeItem items[4] = {item_i32(attr::access, osaccess::any), item_i32(attr::report, 0),
                            item_text(attr::library, "WORK"), item_text(attr::member, "EXTRA")};
  return send(e.paths, sel::remove, std::span(items, 4));
}

void path_unchanged(PathEnv& e) {
  EXPECT_EQ(e.path_text(), " QUVUSER.TEMPLAT(UPDATE) QUVHELP.TMPLMST(READ)");
}

// The path saved (which empties it); brought back after a success.
Status save_path(PathEnv& e) { return send(e.paths, sel::save); }
void bring_back(PathEnv& e) {
  EXPECT_EQ(send(e.paths, sel::previous), 0);
  path_unchanged(e);
}

// A template deleted from the store that holds it.
Status delete_template(PathEnv& e) {
  AttributeItem items[2] = {item_text(attr::positional, "Base.Loop"), item_i32(attr::positional, 1)};
  return send(e.paths, sel::delete_tmpl, items);
}

// A link persisted beside the template, and restored through it.
Status persist_link(PathEnv& e) {
  AttributeItem items[4] = {item_text(attr::positional, "Base.Alias"), item_text(attr::positional, "Base.Loop"), item_text(attr::positional, "notes"),
                            item_i32(attr::positional, 0)};
  Status s = send(e.paths, sel::persist_link, std::span(items, 4));
  return failed(s) ? s : e.restore("Base.Alias");
}

// A template restored by name into a restore cache, which is then released.
Status restore_cached(PathEnv& e) {
  Object* cache = nullptr;
  Status s = restore_cache_new(e.session->context, &cache);
  if (failed(s)) return s;
  AttributeItem items[4] = {item_text(attr::positional, "Base.Loop"), item_obj(attr::positional, e.strings), item_obj(attr::positional, cache), item_obj_out(attr::positional)};
  s = send(e.paths, sel::restore, std::span(items, 4));
  if (!failed(s) && !items[3].v.obj) s = st::entry_not_found;
  xmpoold(restore_cache_release(cache, nullptr));
  return s;
}

// A new template store made in WORK under the first free name.
Status new_store(PathEnv& e) {
  AttributeItem items[3] = {item_text(attr::positional, "WORK"), item_text(attr::positional, "MINE"), item_i32(attr::free_name, 1)};
  return send(e.paths, sel::new_template, std::span(items, 3));
}

// A definition compiled from its statements and stored as a new name; the
// template goes whatever happened.
Status compile_and_persist(PathEnv& e, std::string_view cls, std::string_view statements, std::string_view name,
                           bool (*whole)(Object*) = nullptr) {
  Object* t = nullptr;
  AttributeItem manager = item_obj(attr::string_manager, e.strings);
  Status s = host_new_inst("TEMPLATE", cls, &t, nullptr, 1, &manager);
  if (failed(s)) return s;
  Tokenizer tokens(statements);
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  s = send(t, sel::parse, std::span(items));
  if (!failed(s) && control.state != parse_state::ok) s = st::out_of_memory;  // an action's failure
  if (!failed(s) && whole) {
    EXPECT_TRUE(whole(t)) << "a definition that succeeded lost part of itself";
  }
  if (!failed(s)) s = e.persist(name, t);
  host_delete(t);
  return s;
}

Status compile_tree(PathEnv& e) {
  return compile_and_persist(
      e, "tree", "NOTES 'n'; MVAR depth 'levels'; TYPE=EQUATION LHS='y' REPEAT=depth; COMPRESS_BLANKS; END;",
      "Trees.Loop");
}

Status compile_title(PathEnv& e) {
  return compile_and_persist(e, "header", "MVAR v; TEXT 'Sales ' v 8.2 ' in %'; START=a END=b; JUST=L; END;",
                             "Titles.Loop");
}

Status compile_column(PathEnv& e) {
  return compile_and_persist(e, "column", "DYNAMIC d; HEADER=d; COMPUTE AS amount * 2; FORMAT=8.2; END;",
                             "Columns.Loop");
}

// Columns, a stacked list, an implicit header and nested definitions. The
// variable dictionary stays smaller when it cannot grow, so a failure there is
// no failure of the definition: every name must still be in its list.
bool table_whole(Object* t) {
  const TableData* d = table_data(t);
  return d->lists[kColumnList].raw_count == 5 && d->lists[2].raw_count == 2 && d->lists[5].raw_count == 1;
}
Status compile_table(PathEnv& e) {
  return compile_and_persist(e, "table",
                             "MVAR region; COLUMN item (a b)*(c d); HEADER 'Sales' h; "
                             "DEFINE h; TEXT 'for ' region; END; "
                             "DEF COLUMN item; HEADER='Item'; END; "
                             "DEFINE COLUMN c / NOLIST; COMPUTE AS a + b; END; END;",
                             "Tables.Loop", table_whole);
}

Status compile_style(PathEnv& e) {
  return compile_and_persist(e, "style",
                             "STYLE Data FROM Cell 'cells' / BACKGROUND = light blue FONT = ('Arial', 10pt, bold) "
                             "CELLWIDTH = 2cm; REPLACE Header / FOREGROUND = #0A0B0C; END;",
                             "Styles.Compiled");
}
Status compile_event(PathEnv& e) {
  register_event_class();
  return compile_and_persist(e, "event",
                             "start: put '<td>' $v nl / if cmp($c, 'x'); eval $n $n + 1; trigger cell finish; "
                             "finish: put '</td>' / when any($a, $b); END;",
                             "Events.Compiled");
}

const FailureCase<PathEnv> kCases[] = {
    {"tree compiled and persisted", compile_tree, holds_version_1},
    {"title compiled and persisted", compile_title, holds_version_1},
    {"column compiled and persisted", compile_column, holds_version_1},
    {"table compiled and persisted", compile_table, holds_version_1, nullptr, false, true},
    {"style compiled and persisted", compile_style, holds_version_1},
    {"event compiled and persisted", compile_event, holds_version_1},
    // name                      operation                                                   previous
    {"template persisted", [](PathEnv& e) { return e.persist("Base.Loop", e.template_v2); }, holds_version_1},
    {"style persisted", [](PathEnv& e) { return e.persist("Styles.Loop", e.style_v2); }, holds_version_1},
    {"template restored", [](PathEnv& e) { return e.restore("Base.Loop"); }, holds_version_1},
    {"style restored", [](PathEnv& e) { return e.restore("Styles.Loop"); }, holds_version_1},
    {"path entry added", add_store, path_unchanged},
    {"path saved", save_path, path_unchanged, bring_back},
    {"template deleted", delete_template, holds_version_1},
    {"link persisted", persist_link, holds_version_1},
    {"template restored into a cache", restore_cached, holds_version_1},
    {"template store made", new_store, path_unchanged},
    {"YOL.OS_MANAGER", [](PathEnv&) { return object_life("yol", "os_manager", {}, yolsitm); }},
};

YOL_FAILURE_LOOP(TemplatePathLoop, PathEnv, kCases);

}  // namespace
