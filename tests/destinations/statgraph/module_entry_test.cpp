// The statistical graphics module's entry: which names it answers, in which
// packages, and what it says of the others.
#include <gtest/gtest.h>

#include <string>

#include "destinations/statgraph/quvstgr.h"
#include "host/core/log.h"
#include "support/class_request.h"
#include "support/yol_session.h"
#include "yolm/quvyolm.h"

namespace {
using testing_support::ask_entry;

// Asks the module's entry function for classes by package and name, and checks either the name of
// the class built or the way a refusal is reported. Most requests go to the entry directly through
// ask_entry; the last test goes through host_find_class instead, which shows that the catalog
// leads to this module. The log is captured for each test, because a refused view reports itself
// there while an unknown class is described by the status text.
class GraphModule : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvstgr", quvstgr);
    host_log_capture(&log_);
  }
  // The capture ends before the session does, because the host writes into a member of this
  // fixture.
  void TearDown() override {
    host_log_capture(nullptr);
    YolSession::TearDown();
  }
  std::string log_;
};

TEST_F(GraphModule, AnswersItsClassesByPackageAndName) {
  EXPECT_EQ(quvstgr(0, nullptr), 0) << "loading does nothing";
  // Packages and names match in either letter case. The built name can differ from the request:
  // measured is answered with the markup view, and any with the image class of YOL.
  struct Case {
    const char* package;
    const char* name;
    const char* built;  // null: refused as unknown
  } cases[] = {
      {"template", "StatGraph", "TEMPLATE.STATGRAPH"},
      {"TEMPLATE", "statgraph", "TEMPLATE.STATGRAPH"},
      {"Template", "STATGRAPH", "TEMPLATE.STATGRAPH"},
      {"template", "StgLayout", "TEMPLATE.STGLAYOUT"},
      {"template", "stgcondblock", "TEMPLATE.STGCONDBLOCK"},
      {"template", "StgComponent", "TEMPLATE.STGCOMPONENT"},
      {"template", "StatGraphs", nullptr},   // equal length only
      {"template", "StatGrap", nullptr},
      {"templates", "StatGraph", nullptr},
      {"gendoc", "StgLayout", nullptr},      // element classes live in "template" only
      {"template", "StgAxis", "TEMPLATE.STGAXIS"},
      {"template", "stgvectorplot", "TEMPLATE.STGVECTORPLOT"},
      {"template", "StgScatterMatrix", "TEMPLATE.STGSCATTERMATRIX"},
      {"markup", "StatGraphView", "MARKUP.STATGRAPHVIEW"},
      {"HTML", "statgraphview", "HTML.STATGRAPHVIEW"},
      {"rtf", "StatGraphView", "RTF.STATGRAPHVIEW"},
      {"printer", "StatGraphView", "PRINTER.STATGRAPHVIEW"},
      {"monospace", "StatGraphView", "MONOSPACE.STATGRAPHVIEW"},
      {"measured", "StatGraphView", "MARKUP.STATGRAPHVIEW"},  // a markup destination under its own name
      {"gendoc", "statgraphview", "GENDOC.STGGRAPHVIEW"},
      {"gendoc", "StgGraphView", "GENDOC.STGGRAPHVIEW"},  // the generic view under its registered name
      {"any", "StatGraphImage", "YOL.STATGRAPHIMAGE"},
  };
  for (const Case& c : cases) {
    // Starts as null for each case, so a class left from the previous one cannot pass as the
    // answer.
    ClassRecord* found = nullptr;
    const Status s = ask_entry(quvstgr, c.package, c.name, &found);
    if (c.built) {
      EXPECT_EQ(s, 0) << c.package << "." << c.name;
      // Stops the test here, because the next line reads through the pointer.
      ASSERT_NE(found, nullptr) << c.package << "." << c.name;
      EXPECT_EQ(found->layout->name, c.built);
    } else {
      EXPECT_EQ(s, st::class_not_found) << c.package << "." << c.name;
    }
  }
  // The refusals in the table must not be logged as missing views, since none of them asked for
  // one.
  EXPECT_EQ(log_.find("graph view"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("QUVCMXML"), std::string::npos) << "no other module is loaded: " << log_;
}

TEST_F(GraphModule, AViewInAPackageWithoutOneIsReported) {
  // The status is the same as for an unknown class, so the log message is what tells the two
  // apart.
  EXPECT_EQ(ask_entry(quvstgr, "template", "StatGraphView"), st::class_not_found);
  EXPECT_NE(log_.find("The template destination has no statistical graph view."), std::string::npos) << log_;
}

TEST_F(GraphModule, AnUnknownClassNamesItselfAndTheModule) {
  EXPECT_EQ(ask_entry(quvstgr, "template", "StgNothing"), st::class_not_found);
  // The text is fetched after the refusal because it names the class that was asked for, which the
  // status number alone cannot carry.
  const std::string text = host_status_text(st::class_not_found);
  EXPECT_NE(text.find("StgNothing"), std::string::npos) << text;
  EXPECT_NE(text.find("QUVSTGR"), std::string::npos) << text;
}

TEST_F(GraphModule, TheCatalogRoutesTheGraphClassesHere) {
  // Both names of the generic view reach this module and its one class.
  for (const char* name : {"StatGraphView", "StgGraphView"}) {
    ClassRecord* view = nullptr;
    ASSERT_EQ(host_find_class("gendoc", name, &view), 0) << name;
    EXPECT_EQ(view->layout->name, "GENDOC.STGGRAPHVIEW") << name;
    EXPECT_EQ(view->parent->layout->name, "YOL.VIEW") << name;
  }
  ClassRecord* found = nullptr;
  ASSERT_EQ(host_find_class("template", "StatGraph", &found), 0);
  EXPECT_EQ(found->layout->name, "TEMPLATE.STATGRAPH");
  // Layouts descend from the component class and, through it, from the template class, so the
  // chain is followed two steps up.
  ASSERT_EQ(host_find_class("template", "StgLayout", &found), 0);
  EXPECT_EQ(found->parent->layout->name, "TEMPLATE.STGCOMPONENT");
  EXPECT_EQ(found->parent->parent->layout->name, "TEMPLATE.TEMPLATE");
}
}  // namespace
