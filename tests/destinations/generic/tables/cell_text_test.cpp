// A cell's text at cell end: the leading style reference counts only when it
// is whole and names a live record; trimming and the prefix and suffix keep
// such a reference in front.
#include <cstring>
#include <string>

#include "../engine/engine_fixture.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/tables/cell_text.h"

namespace testing_support {
namespace {

class CellText : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // An environment object's memory, so that its resolved record can be named.
    std::memset(environment_, 0, sizeof environment_);
    record_.slots[envslot::self] = item_obj(0, reinterpret_cast<Object*>(environment_));
    live_ = gen_ref_of_record(record_.slots);
    ASSERT_NE(live_, 0u);
  }
  void TearDown() override {
    gen_ref_forget(live_);
    EngineTest::TearDown();
  }
  // The text as the engine holds it, in a buffer with room to grow (no
  // references are bound: the environment is only memory).
  void set(const std::string& text) {
    std::memcpy(buffer_, text.data(), text.size());
    s_ = GenString{};
    s_.text = buffer_;
    s_.length = int32_t(text.size());
    s_.capacity = int32_t(sizeof buffer_);
  }
  std::string text() const { return std::string(s_.text, size_t(s_.length)); }

  alignas(16) char environment_[sizeof(Object) + sizeof(EnvironmentData)];
  char buffer_[256];
  TestRecord record_;
  uint64_t live_ = 0;
  GenString s_{};
};

TEST_F(CellText, LeadingStyleNeedsAWholeLiveReference) {
  const std::string whole = reference('S', live_);
  struct Case {
    const char* name;
    std::string text;
    bool found;
  };
  const Case cases[] = {
      {"whole and live", whole + "12.5", true},
      {"the reference alone", whole, true},
      {"eleven characters", whole.substr(0, 11), false},
      {"one digit short", whole.substr(0, 18), false},
      {"a handle that finds nothing", reference('S', live_ + 1) + "x", false},
      {"an image reference", reference('I', live_) + "x", false},
      {"not at the start", " " + whole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.text);
    EXPECT_EQ(cell_leading_style(s_), c.found ? record_.slots : nullptr);
  }
}

TEST_F(CellText, TrimAndWrapKeepTheReferenceInFront) {
  const std::string ref = reference('S', live_);
  struct Case {
    const char* name;
    std::string text, prefix, suffix, trimmed, wrapped;
  };
  const Case cases[] = {
      {"blanks both sides", "  ab c  ", "<", ">", "ab c", "<ab c>"},
      {"only blanks", "   ", "", "", "", ""},
      {"a reference first", ref + "  7 ", "$", "%", ref + "7", ref + "$7%"},
      {"a short marker is text", ref.substr(0, 11) + " x ", "", "", ref.substr(0, 11) + " x", ref.substr(0, 11) + " x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.text);
    cell_trim(&s_);
    EXPECT_EQ(text(), c.trimmed);
    ASSERT_EQ(cell_wrap(g_->pool, &s_, c.prefix, c.suffix), 0);
    EXPECT_EQ(text(), c.wrapped);
  }
}

}  // namespace
}  // namespace testing_support
