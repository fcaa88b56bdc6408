// A session for the self-test module: the task's string store and an item
// store (from the persistence fixture), the module registered in process,
// and the log captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "selftest/quvyolte.h"
#include "yol/persist/persist_fixture.h"

namespace testing_support {

class SelftestTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    host_register_module("quvyolte", quvyolte);
    host_log_capture(&log_);
    ASSERT_EQ(host_new_inst("test", "yoltest", &test_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(test_);
    host_log_capture(nullptr);
    PersistTest::TearDown();
  }
  // Runs one case by name; `test_case` answers 0 whatever the case does.
  void run(std::string_view name) { EXPECT_EQ(send(test_, sel::test_case, item_text(0, name)), 0) << name; }
  // The captured log, one element per line.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < log_.size()) {
      size_t end = log_.find('\n', start);
      if (end == std::string::npos) end = log_.size();
      out.push_back(log_.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  // The captured lines that start with a prefix.
  std::vector<std::string> lines_with(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  bool has_line(std::string_view line) const {
    for (const std::string& l : lines())
      if (l == line) return true;
    return false;
  }

  std::string log_;
  Object* test_ = nullptr;
};

}  // namespace testing_support
