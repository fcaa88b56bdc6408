// The printer module's entry: the names it answers (any case, exact length,
// whatever the package), the row class asked for as "trow", and the classes
// it builds over their parents.
#include <gtest/gtest.h>

#include <string>

#include "destinations/generic/include/generic_module.h"
#include "destinations/oda/quvoda.h"
#include "destinations/printer/quvpso.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "support/class_request.h"
#include "support/yol_session.h"

namespace {

// The package is passed through as given, so a test can pair a printer class name with a foreign
// package.
ClassRequest request_of(const char* package, const char* name) {
  return testing_support::class_request(package, name);
}

TEST(PrinterModule, UnknownNamesAreRefusedWithTheNameAndModule) {
  // A count of zero comes with a null request list, so the entry has to return before it reads any
  // request.
  EXPECT_EQ(quvpso(0, nullptr), 0) << "loading does nothing";
  // "trows" and "tro" are one letter longer and shorter than "trow", so a prefix match would show
  // up here; "row" is refused although the class built for "trow" is PRINTER.ROW.
  for (const char* name : {"row", "trows", "tro", "view", "statgraphview", ""}) {
    ClassRequest r = request_of("printer", name);
    ClassRequest* rp = &r;
    EXPECT_EQ(quvpso(1, &rp), st::class_not_found) << name;
    const std::string text = host_status_text(st::class_not_found);
    EXPECT_NE(text.find("QUVPSO"), std::string::npos) << text;
    // Searching for an empty string succeeds in any text, so the check would prove nothing for the
    // last name.
    if (*name) {
      EXPECT_NE(text.find(name), std::string::npos) << text;
    }
  }
}

class PrinterClasses : public testing_support::YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    // The expected parents carry other packages' names, so their modules are registered beside the
    // printer's own for the lookup to reach them.
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvpso", quvpso);
  }
};

TEST_F(PrinterClasses, EveryNameBuildsItsClassOverItsParent) {
  // Each case holds the name asked for, the full name of the class built and that of its direct
  // parent.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"oda", "PRINTER.ODA", "GENDOC.ODA"},
      {"Document", "PRINTER.DOCUMENT", "GENDOC.DOCUMENT"},
      {"TROW", "PRINTER.ROW", "GENDOC.TROW"},
      {"trow", "PRINTER.ROW", "GENDOC.TROW"},
      {"tcell", "PRINTER.TCELL", "GENDOC.TCELL"},
      {"table", "PRINTER.TABLE", "GENDOC.TABLE"},
      {"environment", "PRINTER.ENVIRONMENT", "GENDOC.ENVIRONMENT"},
      {"env_mgr", "PRINTER.ENV_MGR", "GENDOC.ENV_MGR"},
      {"font", "PRINTER.FONT", "GENDOC.FONT"},
      {"color", "PRINTER.COLOR", "GENDOC.COLOR"},
      {"table_view", "PRINTER.TABLE_VIEW", "GENDOC.TABLE_VIEW"},
      {"batch_view", "PRINTER.BATCH_VIEW", "GENDOC.BATCH_VIEW"},
      {"null_view", "PRINTER.NULL_VIEW", "GENDOC.NULL_VIEW"},
      {"grseg_view", "PRINTER.GRSEG_VIEW", "YOL.GRSEG_VIEW"},
      // The markup module answers its print view, so the printer's derives from it.
      {"print_view", "PRINTER.PRINT_VIEW", "MARKUP.PRINT_VIEW"},
  };
  for (const auto& [name, built, parent] : cases) {
    SCOPED_TRACE(name);
    ClassRecord* cls = nullptr;
    // Asserted, not just expected: a failed lookup could leave cls null, and the next line
    // dereferences it.
    ASSERT_EQ(host_find_class("printer", name, &cls), 0);
    EXPECT_EQ(cls->layout->name, built);
    ASSERT_NE(cls->parent, nullptr);
    EXPECT_EQ(cls->parent->layout->name, parent);
  }
  // Calling the entry directly bypasses the host's lookup by package, so "html" reaches the
  // printer module with a name it answers.
  ClassRequest r = request_of("html", "Oda");
  ClassRequest* rp = &r;
  EXPECT_FALSE(failed(quvpso(1, &rp))) << "the request's package is not looked at";
}

}  // namespace
