// Streams and sections derive from no class of the main module, yet write the
// method trace lines when the session that owns them traces methods.
#include "destinations/generic/text/streams.h"
#include "text_fixture.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"

namespace {

class SessionTrace : public textout_test::TextSession {
 protected:
  void SetUp() override {
    TextSession::SetUp();
    zyoli();  // the main module's services, as a loaded module finds them
    session_->yol_block = &block_;
  }
  void TearDown() override {
    session_->yol_block = nullptr;
    zyold();
    TextSession::TearDown();
  }
  SessionControlBlock block_{};
};

TEST_F(SessionTrace, StreamsAndSectionsTraceWhileTheSwitchIsOn) {
  struct Case {
    const char* package;
    const char* name;
    const char* object;  // as the line names the class
  } cases[] = {{"yol", "stream_memory", "OBJ(YOL.STREAM_MEMORY) "}, {"genio", "section", "OBJ(GENIO.SECTION) "}};
  for (const Case& c : cases) {
    for (uint32_t mask : {0u, 1u, 0x40u}) {
      write_trace_word(&block_.trace_mask, mask);
      log_.clear();
      AttributeItem number = item_of(0, ty::i16);
      number.v.i16 = 1;
      Object* o = new_object(c.package, c.name, {number});
      ASSERT_NE(o, nullptr);
      write(o, "abc\n");
      host_delete(o);
      const bool on = mask & 1u;
      EXPECT_EQ(count_lines_with(c.object) > 0, on) << c.name << " mask " << mask << "\n" << log_;
      EXPECT_EQ(count_lines_with("Entered."), count_lines_with("Exited.")) << log_;
      if (on) {
        EXPECT_NE(log_.find(std::string("YOL: ") + c.object + "OM_write"), std::string::npos) << log_;
      }
    }
  }
}

}  // namespace
