// TEMPLATE.TAGSET compiled from its statements: settings become attributes,
// flag keywords the flags the markup documents read, and the string store
// scans directives again once the tagset's texts are stored.
#include <gtest/gtest.h>

#include "compile_fixture.h"

using namespace testing_support;

namespace {

// The tests read a compiled tagset through the same attribute message that other code sends, and
// ask the manager, not the tagset, whether directives are scanned.
class TagsetCompile : public CompileTest {
 protected:
  static bool flag(Object* t, int16_t id) {
    // The item starts at 0, so a flag that the object leaves unanswered reads as false.
    AttributeItem it = item_flag(id, 0);
    send(t, sel::get_attrs, it);
    return it.p.flag != 0;
  }
  int32_t scanning() {
    // The start value of -1 is neither on nor off, so the 1 expected later must come from the
    // manager.
    AttributeItem it = item_i32(attr::scan_directives, -1);
    send(manager_, sel::get_attrs, it);
    return it.v.i32;
  }
};

TEST_F(TagsetCompile, SettingsBecomeAttributesAndFlags) {
  ParseControl control{};
  // Flag keywords appear in three forms here: alone, which means on, with =yes and with =no.
  Object* t = define("tagset",
                     "OUTPUT_TYPE='xml' MAP='<>&' MAPSUB='/&lt;/&gt;/&amp;/' INDENT=2 BREAKTEXT_RATIO=1.5 "
                     "DEFAULT_EVENT='%trace' STACKED_COLUMNS NO_BYTE_ORDER_MARK=no HIERARCHICAL_DATA=yes SPLIT='|' "
                     "LOG_NOTE='made for the tests';",
                     &control);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(text_of(attribute(t, attr::output_type)), "xml") << log_;
  EXPECT_EQ(text_of(attribute(t, 2690)), "<>&");
  EXPECT_EQ(text_of(attribute(t, 2691)), "/&lt;/&gt;/&amp;/");
  EXPECT_EQ(text_of(attribute(t, 2711)), "%trace");
  EXPECT_EQ(text_of(attribute(t, attr::tagset_split)), "|");
  EXPECT_EQ(text_of(attribute(t, attr::tagset_log_note)), "made for the tests");
  // A missing attribute comes back as null, so this stops the test before the next line
  // dereferences it.
  ASSERT_NE(attribute(t, 954), nullptr);
  EXPECT_EQ(attribute(t, 954)->item.v.i32, 2);
  ASSERT_NE(attribute(t, 3686), nullptr);
  EXPECT_EQ(attribute(t, 3686)->item.v.d, 1.5);
  EXPECT_TRUE(flag(t, attr::stacked_columns));
  EXPECT_FALSE(flag(t, attr::no_byte_order_mark));
  EXPECT_TRUE(flag(t, attr::hierarchical_data));
  // No statement names this flag, so it shows the unset state.
  EXPECT_FALSE(flag(t, attr::measurement));
  const uint8_t* flags = template_data(t)->flags;
  // Flags are numbered from the high bit of each byte. Flag 23 is in byte 2 under mask 0x01, and
  // flag 77 is in byte 9 under mask 0x04.
  EXPECT_NE(flags[23 / 8] & (0x80 >> (23 % 8)), 0);  // flag 23: stacked columns
  EXPECT_NE(flags[77 / 8] & (0x80 >> (77 % 8)), 0);  // flag 77: hierarchical data
  EXPECT_EQ(scanning(), 1) << log_;
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
}

}  // namespace
