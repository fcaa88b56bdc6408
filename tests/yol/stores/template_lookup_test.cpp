// Templates looked up along the path: the first store wins, links, the restore
// cache, the verification of shipped templates, and ptype.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "tests/yol/stores/template_path_fixture.h"

using namespace testing_support;

namespace {

// Tests how a template name becomes an object when several stores stand on the path. The helpers
// put templates or links into one chosen store; the tests then restore by name and judge the
// result by the body text, the status, the log and the cache. Stores are tried in the order they
// were added, so the same name, or a link and its target, is often placed in different stores. An
// object restored with a cache is left to that cache, and one restored without is dropped by the
// base fixture at the end.
class TemplateLookup : public TemplatePathTest {
 protected:
  // Writes a template into one store of the path only.
  Status persist_in(std::string_view member, std::string_view name, std::string_view text) {
    return persist(name, text, {item_text(attr::library, "WORK"), item_text(attr::member, member)});
  }
  Status link_in(std::string_view member, std::string_view name, std::string_view target) {
    return link(name, target, {item_text(attr::library, "WORK"), item_text(attr::member, member)});
  }
  // The result stays null when the cache does not hold the name.
  Object* cached(Object* cache, std::string_view name) {
    Object* o = nullptr;
    restore_cache_find(cache, handle(name), &o);
    return o;
  }
  // Three update stores S1, S2, S3 in that order.
  void three_stores() {
    for (const char* m : {"S1", "S2", "S3"}) ASSERT_EQ(add("WORK", m, osaccess::update), 0);
  }
  // The call writes its answers into items 1 to 3 of the vector, so these are copied out
  // afterwards, whatever the status was. Extra items go behind them and leave the positions alone.
  Status ptype(std::string_view name, AttributeItem out[3], std::vector<AttributeItem> more = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, name), item_of(attr::positional, ty::i32), item_of(attr::positional, ty::i32),
                                        item_of(attr::positional, ty::i32)};
    items.insert(items.end(), more.begin(), more.end());
    Status s = call(sel::ptype, items);
    std::copy(items.begin() + 1, items.begin() + 4, out);
    return s;
  }
};

// The check value computed bit by bit, as an outside tool computes CRC-32/MPEG-2.
uint32_t crc32_mpeg2(std::string_view bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    // The byte enters at the top because this variant works from the highest bit down, with no
    // reflection and no final inversion. Eight shifts then bring each of its bits to bit 31, where
    // a set bit calls for the polynomial.
    crc ^= uint32_t{c} << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

TEST_F(TemplateLookup, FirstStoreThatHoldsTheNameWins) {
  three_stores();
  ASSERT_EQ(persist_in("S2", "Base.T", "second"), 0);
  ASSERT_EQ(persist_in("S3", "Base.T", "third"), 0);
  // The cell begins with a two-byte length, so the text starts at member + 2.
  char member[2 + kPathMemberLength] = {};
  EXPECT_EQ(restore("Base.T", nullptr, nullptr, {item_ptr(attr::member_out, member)}), "second");
  EXPECT_EQ(std::string(member + 2, 2), "S2");
}

TEST_F(TemplateLookup, LinkIntoALaterStoreIsCachedUnderBothNames) {
  three_stores();
  // The link lies in S1 and its target in S3, so the target must be looked up along the path and
  // not just in the store of the link.
  ASSERT_EQ(persist_in("S3", "Real.T", "target"), 0);
  ASSERT_EQ(link_in("S1", "Alias.T", "Real.T"), 0);
  Object* cache = new_cache();
  EXPECT_EQ(restore("Alias.T", cache), "target");
  EXPECT_EQ(cached(cache, "Alias.T"), last_restored_);
  EXPECT_EQ(cached(cache, "Real.T"), last_restored_);
  EXPECT_TRUE(restore_cache_owns(cache, last_restored_));
  // A cache that holds the name answers without a store: the path is gone.
  ASSERT_EQ(call(sel::clear), 0);
  // Starts as -1 so that the 0 checked below must come from the call.
  Status s = -1;
  EXPECT_EQ(restore("Alias.T", cache, &s), "target");
  EXPECT_EQ(s, 0);
}

TEST_F(TemplateLookup, TheCacheDeletesWhatItOwnsOnce) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("A", "a"), 0);
  ASSERT_EQ(persist("B", "b"), 0);
  Object* cache = new_cache();
  restore("A", cache);
  Object* a = last_restored_;
  EXPECT_EQ(restore("A", cache), "a");  // handed out twice, the same object
  EXPECT_EQ(last_restored_, a);
  restore("B", cache);
  // From here last_restored_ is just an address to ask the cache about; the object behind it is
  // gone.
  host_delete(last_restored_);  // one holder deletes B on its own: the cache forgets it
  EXPECT_TRUE(restore_cache_owns(cache, a));
  EXPECT_FALSE(restore_cache_owns(cache, last_restored_));
  // Releasing deletes A once and leaves B alone (a second delete would be caught).
}

TEST_F(TemplateLookup, SelfLinkStopsAtTheLimit) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  // Following this link leads back to the same name each time, so without a limit the lookup would
  // not end.
  ASSERT_EQ(link("Loop", "Loop"), 0);
  Status s = 0;
  EXPECT_EQ(restore("Loop", nullptr, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_TRUE(logged("[203]"));
}

TEST_F(TemplateLookup, MoreThanThirtyOneStoresAreNotSearched) {
  for (int i = 1; i <= 33; ++i) ASSERT_EQ(add("WORK", "S" + std::to_string(i), osaccess::update), 0);
  // Stores 1 to 31 are written without T, so they use up the search before S32, the one store that
  // holds it, has its turn.
  for (int i = 1; i <= 31; ++i) make_store("WORK.S" + std::to_string(i), 2);
  ASSERT_EQ(persist_in("S32", "T", "late"), 0);
  Status s = 0;
  EXPECT_EQ(restore("T", nullptr, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_TRUE(logged("[203]"));
}

TEST_F(TemplateLookup, AGivenStoreIsTheOnlyOneSearched) {
  three_stores();
  ASSERT_EQ(persist_in("S1", "T", "first"), 0);
  // S2 exists without T. The last restore, with no store given, finds the T of S1 and so shows
  // that the restriction to S2 caused the failure.
  make_store("WORK.S2", 2);
  Status s = 0;
  EXPECT_EQ(restore("T", nullptr, &s, {item_text(attr::library, "WORK"), item_text(attr::member, "S2")}),
            "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_EQ(restore("T"), "first");
}

TEST_F(TemplateLookup, AFolderEndsTheSearch) {
  three_stores();
  // Writing Dir.T makes Dir a folder in S1. The search stops there, and the template Dir in S2 is
  // not reached.
  ASSERT_EQ(persist_in("S1", "Dir.T", "inside"), 0);
  ASSERT_EQ(persist_in("S2", "Dir", "shadowed"), 0);
  Status s = 0;
  EXPECT_EQ(restore("Dir", nullptr, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_TRUE(logged("ERROR:")) << "[" << log_ << "]";  // the host's not-found of "_type_" is logged
}

// A store of the path that is there but damaged is an ERROR naming it (once),
// not a store without the template: the lookup goes on past it. A store that
// is not there is passed over without a word.
TEST_F(TemplateLookup, ADamagedStoreIsNamedNotTakenForOneWithoutTheTemplate) {
  three_stores();
  ASSERT_EQ(persist_in("S1", "Base.T", "first"), 0);
  ASSERT_EQ(persist_in("S3", "Base.T", "third"), 0);
  ASSERT_EQ(call(sel::clear), 0);  // lets the stores go
  const std::string dir = host_library_path("WORK");
  // S2 loses its file and becomes an absent store; S1 is cut to 100 bytes and stays there as a
  // damaged one.
  std::filesystem::remove(libname::member_file(dir, "S2", libname::type_extension("ITEMSTOR")));
  std::filesystem::resize_file(libname::member_file(dir, "S1", libname::type_extension("ITEMSTOR")), 100);
  three_stores();
  // Emptied after the path is built again, so the message looked for below must come from the two
  // restores.
  log_.clear();
  EXPECT_EQ(restore("Base.T"), "third");
  EXPECT_EQ(restore("Base.T"), "third");
  const std::string told = "[238 ";
  const size_t at = log_.find(told);
  EXPECT_NE(at, std::string::npos) << "[" << log_ << "]";
  EXPECT_NE(log_.find("S1", at), std::string::npos) << log_;
  // Searching on from just past the first hit finds nothing, although S1 stood first on the path
  // for two lookups.
  EXPECT_EQ(log_.find(told, at + 1), std::string::npos) << "told once: " << log_;
  EXPECT_EQ(log_.find("S2"), std::string::npos) << "an absent store is no error: " << log_;
}

TEST_F(TemplateLookup, AFailedRestoreGivesNoObject) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  // This body is written without trouble, but plain_restore returns an error after reading it; the
  // object must then reach neither the caller nor the cache.
  ASSERT_EQ(persist("Bad", "fail"), 0);
  Object* cache = new_cache();
  Status s = 0;
  EXPECT_EQ(restore("Bad", cache, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_EQ(cached(cache, "Bad"), nullptr);
}

TEST_F(TemplateLookup, ShippedTemplatesProveTheirCheckValue) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  // The option is on for the first template alone, so Base.Shipped gets a check value and
  // Base.Local does not.
  block_->options |= sessopt::verify_generate;
  ASSERT_EQ(persist("Base.Shipped", "proven"), 0);
  block_->options &= ~sessopt::verify_generate;
  ASSERT_EQ(persist("Base.Local", "unproven"), 0);

  block_->options |= sessopt::verify_error;
  EXPECT_EQ(restore("Base.Shipped"), "proven");
  Status s = 0;
  EXPECT_EQ(restore("Base.Local", nullptr, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  EXPECT_TRUE(logged("[220 1 Base.Local]"));

  // Swapping error for warn lets the same template through; the message remains, with 2 in place
  // of 1.
  block_->options = (block_->options & ~sessopt::verify_error) | sessopt::verify_warn;
  EXPECT_EQ(restore("Base.Local"), "unproven");
  EXPECT_TRUE(logged("[220 2 Base.Local]"));
}

TEST_F(TemplateLookup, CheckValueIsTheMpegCrcOfTheUpperCasedName) {
  // Tries the helper itself on a well-known input first, since the expected value below rests on
  // it.
  ASSERT_EQ(crc32_mpeg2("123456789"), 0x0376E6E7u);  // the standard check of the variant
  const uint32_t expected = crc32_mpeg2(std::string("BASE.TABLE") + kCheckSuffix);
  EXPECT_EQ(template_check_value(nullptr, "Base.Table"), expected);
  // Lower case and a leading separator change nothing, and neither does passing the session's
  // table in place of null.
  EXPECT_EQ(template_check_value(block_->crc_table, ".base.table"), expected);
}

TEST_F(TemplateLookup, PtypeTellsKindsAndLinks) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Dir.T", "body"), 0);
  ASSERT_EQ(link("Dir.L", "Dir.T"), 0);
  AttributeItem out[3];
  // For a link the second answer is the target as text and the third its notes. For Dir.T and Dir
  // the second is a number instead, telling item from folder.
  ASSERT_EQ(ptype("Dir.L", out), 0);
  EXPECT_EQ(out[0].v.i32, is_kind::link);
  EXPECT_EQ(out[1].text_view(), "Dir\\T");
  EXPECT_EQ(out[2].text_view(), "notes");
  ASSERT_EQ(ptype("Dir.T", out), 0);
  EXPECT_EQ(out[0].v.i32, is_kind::directory);
  EXPECT_EQ(out[1].v.i32, itemkind::item);
  ASSERT_EQ(ptype("Dir", out), 0);
  EXPECT_EQ(out[1].v.i32, itemkind::folder);
  EXPECT_EQ(ptype("Nowhere", out), osmst::store_not_found);
}

TEST_F(TemplateLookup, ANameCannotReachIntoOtherDirectories) {
  ASSERT_EQ(add("WORK", "S1", osaccess::update), 0);
  ASSERT_EQ(persist("Dir.T", "body"), 0);
  Status s = 0;
  // Dir.T exists, so this fails because of the backslash, which separates the levels in the stored
  // path and is not accepted in a name.
  EXPECT_EQ(restore("Dir\\T", nullptr, &s), "<none>");
  EXPECT_EQ(s, osmst::not_restored);
  for (const char* bad : {"Dir\\T", "Dir..T", "Dir.", ""}) {
    std::string path;
    EXPECT_TRUE(failed(template_item_path(bad, '.', &path))) << bad;
  }
  std::string path;
  // A single leading separator is dropped, whereas the doubled and trailing ones above are
  // refused.
  ASSERT_EQ(template_item_path(".Dir.T", '.', &path), 0);
  EXPECT_EQ(path, "Dir\\T");
}

}  // namespace
