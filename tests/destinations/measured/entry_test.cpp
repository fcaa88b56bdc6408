// The measured module's entry: its nineteen classes in package "measured",
// the document registered as DOC, and every other request refused.
#include <gtest/gtest.h>

#include <string>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/quvxml.h"
#include "destinations/measured/quvmeas.h"
#include "destinations/oda/quvoda.h"
#include "support/class_request.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

// Package and class name must each match in full, though in any case: "docu" and "documents" are
// refused, and so is "measure" as a package. The class asked for as "document" is made under the
// name MEASURED.DOC, while the others keep the name they were asked by.
TEST(MeasuredEntry, TheModuleAnswersItsNamesInAnyCaseAndNothingElse) {
  SessionEnv session;
  host_register_module("quvmrk", quvmrk);
  host_register_module("quvoda", quvoda);
  host_register_module("quvxml", quvxml);
  // A call with no request and a null pointer is accepted and answers 0.
  EXPECT_EQ(quvmeas(0, nullptr), 0);
  const struct {
    const char* package;
    const char* name;
    const char* made;  // null: refused
  } kCases[] = {{"measured", "document", "MEASURED.DOC"},
                {"MEASURED", "DOCUMENT", "MEASURED.DOC"},
                {"measured", "documents", nullptr},
                {"measured", "docu", nullptr},
                {"markup", "document", nullptr},
                {"measure", "document", nullptr},
                {"measured", "oda", "MEASURED.ODA"},
                {"measured", "env_mgr", "MEASURED.ENV_MGR"},
                {"measured", "grseg_view", "MEASURED.GRSEG_VIEW"},
                {"measured", "null_view", "MEASURED.NULL_VIEW"}};
  for (const auto& c : kCases) {
    ClassRecord* found = nullptr;
    const Status s = ask_entry(quvmeas, c.package, c.name, &found);
    // A refused name ends its round here, since there is no class record to look into.
    if (!c.made) {
      EXPECT_EQ(s, st::class_not_found) << c.package << "." << c.name;
      continue;
    }
    EXPECT_EQ(s, 0) << c.package << "." << c.name;
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->layout->name, c.made);
    // Every class made here lists exactly one module in its layout.
    EXPECT_EQ(found->layout->modules.size(), 1u);
  }
}

}  // namespace
