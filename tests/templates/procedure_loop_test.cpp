// The allocation-failure loop over whole template procedure steps: a table
// defined with its nested columns and header, stored on the default path,
// listed back as source, then deleted. Each injected failure must end the step
// with its error code and the step must then run. The step's output manager
// is the task's, which outlives the step (a manager that failed half-way
// keeps its blocks to the task's end), so blocks may stay; ASan checks the rest.
#include <gtest/gtest.h>

#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "templates/quvtempl.h"
#include "yol/include/yol_services.h"
#include "yol/paths/item_store_names.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

// A session whose template path is the default one over fresh libraries.
struct StepEnv : SessionEnv {
  StepEnv() {
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvtempl", quvtempl);
    // The main module exports its services when its root class is first built.
    ClassRecord* root = nullptr;
    EXPECT_EQ(host_find_class("yol", "yol", &root), 0);
    block = yolv::yoltini(host_current_context());
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host_new_inst("yol", "os_manager", &paths, nullptr), 0);
    EXPECT_EQ(yolsitm(paths), 0);
    if (block) {
      before = block->path_manager;
      block->path_manager = paths;
    }
  }
  ~StepEnv() {
    if (block) block->path_manager = before;
    if (paths) host_delete(paths);
  }
  TempLibraries libraries{"tmplstep", TempLibraries::Help::present};
  SessionControlBlock* block = nullptr;
  Object* paths = nullptr;
  Object* before = nullptr;
};

Status run_step(std::string_view statements) {
  Tokenizer tokens(statements);
  return host_run_procedure("quvtempl", &tokens) == 0 ? 0 : st::out_of_memory;
}

Status define_source_delete(StepEnv&) {
  return run_step(
      "DEFINE TABLE loop.sales; MVAR region; COLUMN item amount; HEADER h; "
      "DEFINE HEADER h; TEXT 'Sales for ' region; END; "
      "DEFINE COLUMN amount; COMPUTE AS item * 2; END; END; "
      "SOURCE loop.sales; DELETE loop.sales;");
}

Status path_changes(StepEnv&) { return run_step("PATH (PREPEND) work.extra(U); PATH VERIFY; PATH RESET;"); }

const FailureCase<StepEnv> kCases[] = {
    // name                          operation              previous  release  keeps  absorbs
    {"define, source and delete", define_source_delete, nullptr, nullptr, true, true},
    {"path changes", path_changes, nullptr, nullptr, true, true},
};

YOL_FAILURE_LOOP(TemplateStepLoop, StepEnv, kCases);

}  // namespace
