// The session numbering of markup body file names.
#include <gtest/gtest.h>

#include "destinations/markup/adapter/body_names.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {

// Needs a session because break_name and rebuilt_name are run against the loaded main module.
class BodyNames : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    ASSERT_NE(with_string_store(), nullptr);  // the main module is loaded: its services answer
  }
};

// quvxml.xml three times, then quvxml7.xml and one more: no name twice.
TEST_F(BodyNames, SessionNumberingNeverNamesAFileTwice) {
  // One counter runs through all five requests. At 0 the name stays bare, and the next two take 1
  // and 2, leaving 3. The request that carries its own 7 moves the counter to 8, so the last one
  // becomes quvxml8.xml and leaves 9.
  int32_t counter = 0;
  const char* const requests[] = {"quvxml.xml", "quvxml.xml", "quvxml.xml", "quvxml7.xml", "quvxml.xml"};
  const char* const written[] = {"quvxml.xml", "quvxml1.xml", "quvxml2.xml", "quvxml7.xml", "quvxml8.xml"};
  for (size_t i = 0; i < std::size(requests); ++i) {
    const BodyName n = break_name(0, requests[i], &counter);
    EXPECT_TRUE(n.session_numbered) << requests[i];
    EXPECT_EQ(rebuilt_name(n), written[i]) << i;
  }
  EXPECT_EQ(counter, 9);
}

// A hyphen or a slash before the word still lets it count, but a letter or an underscore does not,
// and case matters.
TEST_F(BodyNames, OnlyTheWholeWordIsNumbered) {
  struct Case {
    const char* name;
    bool numbered;
  };
  const Case cases[] = {{"my-quvxml.xml", true}, {"out/quvhtml.htm", true}, {"myquvxml.xml", false},
                        {"my_quvxml.xml", false}, {"a_quvxml.xml", false},  {"quvxmlx.xml", false},
                        {"QUVXML.xml", false}};
  for (const Case& c : cases) {
    // Starting at 3 makes the number visible: out/quvhtml.htm becomes out/quvhtml3.htm and the
    // counter moves to 4. An unnumbered name must leave it at 3.
    int32_t counter = 3;
    const BodyName n = break_name(0, c.name, &counter);
    EXPECT_EQ(n.session_numbered, c.numbered) << c.name;
    EXPECT_EQ(counter, c.numbered ? 4 : 3) << c.name;
    EXPECT_EQ(rebuilt_name(n), c.numbered ? std::string(c.name).insert(std::string(c.name).rfind('.'), "3")
                                          : std::string(c.name))
        << c.name;
  }
}

}  // namespace
