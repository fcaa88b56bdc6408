// The template procedure's statements as the template-store path manager
// sees them: a path manager that records what it is asked stands in for the
// session's, and the step runs through the procedure's entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "support/class_builder.h"
#include "support/session_env.h"
#include "templates/quvtempl.h"
#include "yol/include/yol_services.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

struct Call {
  int32_t selector;
  std::vector<AttributeItem> items;
  const AttributeItem* find(int16_t id) const {
    for (const AttributeItem& it : items)
      if (it.id == id) return &it;
    return nullptr;
  }
};
std::vector<Call>& calls() {
  static std::vector<Call> c;
  return c;
}

Status record(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  calls().push_back({selector, std::vector<AttributeItem>(items, items + count)});
  return 0;
}

// A template compiler module that offers no class: templates read no statement.
Status no_compiler(int32_t, ClassRequest**) { return 0; }

// A session whose path manager records its calls.
struct ProcedureEnv : SessionEnv {
  explicit ProcedureEnv(LookupFn compiler = quvyolm) {
    host_register_module("quvyolm", compiler);
    host_register_module("quvtempl", quvtempl);
    calls().clear();
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 16,
                    {{sel::list, record}, {sel::list_all, record}, {sel::set_macro_var, record}, {sel::persist, record}},
                    {}});
    // The main module exports its services when its root class is first built.
    ClassRecord* root = nullptr;
    EXPECT_EQ(host_find_class("yol", "yol", &root), 0);
    block = yolv::yoltini(host_current_context());
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host_new_inst("TEST", "PATHS", &paths, nullptr), 0);
    if (block) {
      real_paths = block->path_manager;
      block->path_manager = paths;
    }
    host_log_capture(&log);
  }
  ~ProcedureEnv() {
    host_log_capture(nullptr);
    if (block) block->path_manager = real_paths;
    if (paths) host_delete(paths);
  }
  int32_t run(std::string_view statements) {
    Tokenizer tokens(statements);
    return host_run_procedure("quvtempl", &tokens);
  }

  SessionControlBlock* block = nullptr;
  Object* paths = nullptr;
  Object* real_paths = nullptr;
  std::string log;
};

const Call* only(int32_t selector) {
  const Call* found = nullptr;
  for (const Call& c : calls())
    if (c.selector == selector) {
      EXPECT_EQ(found, nullptr) << "asked twice";
      found = &c;
    }
  return found;
}

TEST(TemplateProcedure, ListPassesSortColumnsAndTheOutputManager) {
  struct Case {
    const char* statement;
    int32_t selector;
    int32_t sort;
    int32_t columns;
  };
  const Case cases[] = {
      {"LIST;", sel::list_all, 32, 0},
      {"LIST / STORE=work.tmpl SORT=SIZE DESCENDING;", sel::list, -4, 0},
      {"LIST base / SORT=NOTES D A;", sel::list_all, 2, 0},
      {"LIST / SORT=LINKVAL$ STATS=(SIZE, CREATED);", sel::list_all, 1, 12},
      {"LIST / STORE=tmpl(R) STATS=ALL;", sel::list, 32, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    ProcedureEnv env;
    EXPECT_EQ(env.run(c.statement), 0) << env.log;
    const Call* list = only(c.selector);
    ASSERT_NE(list, nullptr) << env.log;
    ASSERT_NE(list->find(attr::list_sort), nullptr);
    EXPECT_EQ(list->find(attr::list_sort)->v.i32, c.sort);
    EXPECT_EQ(list->find(attr::list_columns)->v.i32, c.columns);
    const AttributeItem* manager = list->find(attr::manager);
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->v.obj, nullptr);
  }
}

// Each statement ends with its own options: a second LIST sorts by the path again.
TEST(TemplateProcedure, ListOptionsLastOneStatement) {
  ProcedureEnv env;
  EXPECT_EQ(env.run("LIST / SORT=SIZE D; LIST;"), 0) << env.log;
  std::vector<int32_t> sorts;
  for (const Call& c : calls())
    if (c.selector == sel::list_all) sorts.push_back(c.find(attr::list_sort)->v.i32);
  EXPECT_EQ(sorts, (std::vector<int32_t>{-4, 32}));
}

// Without its compiler a definition reads none of its statements: END says
// the definition has errors and stores nothing (no empty template).
TEST(TemplateProcedure, ADefinitionWithoutACompilerStoresNothing) {
  ProcedureEnv env(no_compiler);
  EXPECT_NE(env.run("DEFINE TABLE t.x; END;"), 0);
  EXPECT_NE(env.log.find("The definition has errors; the template is not stored."), std::string::npos) << env.log;
  EXPECT_EQ(only(sel::persist), nullptr);
}

TEST(TemplateProcedure, TestWithoutATableTemplateIsRefused) {
  ProcedureEnv env;
  EXPECT_EQ(env.run("TEST DATA=work.sales;"), 1012);
  EXPECT_NE(env.log.find("needs a table template"), std::string::npos) << env.log;
}

}  // namespace
