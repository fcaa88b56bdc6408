// The document destination's adapter: presentation makes or opens the document
// named by the options, a presentation that names none fails once nothing is
// open, a re-specified destination is ended and presented again, and deleting
// the adapter releases its document (the store stays).
#include "adapter_fixture.h"
#include "host/core/letter_case.h"

namespace document_test {
namespace {

TEST_F(DocumentAdapter, PresentationOpensTheNamedDocument) {
  make();
  ASSERT_NE(adapter_, nullptr);
  EXPECT_EQ(document(), nullptr);
  log_.clear();
  // Nothing named and nothing open: refused, said once, and the destination dropped.
  EXPECT_EQ(present({}), st::reported);
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;
  EXPECT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Live")}), 0) << log_;
  Object* first = document();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(upper_case(name_of(first)), "WORK.LIVE");
  // Options without a name keep the document that is open.
  EXPECT_EQ(present({item_i32(attr::access, 10)}), 0) << log_;
  EXPECT_EQ(document(), first);
  AttributeItem again = item_flag(0, 0);
  EXPECT_EQ(send(adapter_, sel::refresh, again, item_i32(attr::access, 10)), 0);
  EXPECT_EQ(again.p.flag, 1);
  EXPECT_EQ(host_delete(adapter_), 0);
  adapter_ = nullptr;
  EXPECT_TRUE(store_exists("WORK.LIVE"));
}

}  // namespace
}  // namespace document_test
