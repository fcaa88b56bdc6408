// TEST.YOLTEST: `test_case` picks a case group by the case name's prefix and
// hands it the name; the reader methods live in reader.cpp.
#include <string>

#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "selftest/groups.h"
#include "selftest/quvyolte.h"
#include "selftest/say.h"

const TestGroup kTestGroups[5] = {
    {"kro", yoltkro},
    {"yoldata", yoltodo},
    {"yolttdo", yolttdo},
    {"yol", yoltods},
    {"dux", yoltdux},
};

namespace {
const TestGroup* find_group(std::string_view name) {
  for (const TestGroup& g : kTestGroups) {
    const std::string_view group(g.name);
    if (name.substr(0, group.size()) == group) return &g;
  }
  return nullptr;
}

// Runs one case by name. Answers 0 whatever the case does: the driver goes on
// with its next case, and what went wrong is in the log.
Status test_case(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  if (in.empty() || in[0].type != ty::text) {
    say("NOTE: Test.Yoltest OM_TEST_CASE was given no case name.");
    return 0;
  }
  const std::string_view given = in[0].text_view();
  // The working buffer holds 72 characters with its end: a longer name is
  // refused whole rather than cut into another case's name.
  if (given.size() >= kCaseNameBuffer) {
    say("NOTE: Test case name '%.*s...' is longer than %d characters; it was not run.", 32, given.data(),
        static_cast<int>(kCaseNameBuffer - 1));
    return 0;
  }
  std::string name(given);
  for (char& c : name) c = lower_char(c);
  say("NOTE: Hello from Test.Yoltest OM_TEST_CASE=%.*s", static_cast<int>(name.size()), name.data());
  const TestGroup* group = find_group(name);
  if (!group) {
    say("NOTE: Sorry, no test case '%.*s' found.", static_cast<int>(name.size()), name.data());
    return 0;
  }
  CaseCall call{self, name, count - 1, items + 1, data_of<ReaderState>(self, context)};
  const Status s = group->dispatch(call);
  if (s != 0) {
    say("NOTE: Test '%.*s' returned a non zero RC.", static_cast<int>(name.size()), name.data());
    say_status(s);
  }
  return 0;
}

constexpr Method kMethods[] = {
    {sel::test_case, test_case, Bind::instance},
    {sel::data_setup, yoltest_data_setup, Bind::instance},
    {sel::data_callback, yoltest_data_callback, Bind::instance},
    {sel::data_tree_setup, yoltest_tree_setup, Bind::instance},
    {sel::data_tree_finalize, yoltest_tree_finalize, Bind::instance},
    {sel::data_tree_callback, yoltest_tree_callback, Bind::instance},
};
const char* const kModules[] = {"QUVYOLTE"};
}  // namespace

Status group_not_built(const CaseCall& call) {
  say("NOTE: The cases of test '%.*s' are not part of this build.", static_cast<int>(call.name.size()),
      call.name.data());
  return 0;
}

Status yoltesl(ClassRequest* request) {
  return setup_class(request, {"TEST", "YOLTEST", "TEST.XOBTEST", kModules, {}, sizeof(ReaderState)}, kMethods);
}
