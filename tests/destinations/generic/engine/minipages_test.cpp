// The minipage stack (push, pop, depth, geometry, drawn extents, the refused
// pops), live-object registries, get_fam and the pointer encoding.
#include "destinations/generic/engine/small_routines.h"
#include "destinations/generic/include/engine/gen_objs.h"
#include "engine_fixture.h"
#include "host/core/faults.h"

namespace testing_support {
namespace {

class Minipages : public EngineTest {
 protected:
  // The minipage and registry routines are given these objects as identities to compare by
  // address. Valid numbers are 0 to 11.
  Object* owner(int32_t k) { return reinterpret_cast<Object*>(&owners_[k]); }
  Object owners_[12]{};
};

TEST_F(Minipages, GeometryFromTheParent) {
  // A value of -2 takes the parent's geometry, so all four together give a copy of the page's box.
  ASSERT_EQ(push_minipage(g_, owner(1), 0, -2, -2, -2, -2, nullptr), 0);
  const MinipageRecord& one = g_->minipages[1];
  EXPECT_EQ(g_->minipage_depth, 1);
  EXPECT_EQ(std::vector<int32_t>({one.left, one.top, one.width, one.height}),
            (std::vector<int32_t>{100, 200, 1000, 2000}));
  EXPECT_EQ(one.flags, mpflag::open);
  EXPECT_EQ(one.min_x, 2147483647) << "the drawn extent starts empty";
  ASSERT_EQ(push_minipage(g_, owner(2), 0, 10, 20, -2, -2, nullptr), 0);
  const MinipageRecord& two = g_->minipages[2];
  // Given positions are offsets into the parent, and a -2 size is what remains of it: 1000 - 10 =
  // 990 and 2000 - 20 = 1980.
  EXPECT_EQ(std::vector<int32_t>({two.left, two.top, two.width, two.height}),
            (std::vector<int32_t>{110, 220, 990, 1980}));
  EXPECT_EQ(two.parent_sequence, one.sequence);
  // one refers to the entry in the stack itself, so it shows the mark that the second push made on
  // its parent.
  EXPECT_EQ(one.has_child, 1);
  ASSERT_NE(two.objects, nullptr);
  EXPECT_EQ(two.objects->capacity, kMinipageCapacity);
}

TEST_F(Minipages, ElevenLevelsAtMost) {
  // The page itself is level 0, so ten pushes fill the eleven levels and the next one is refused.
  for (int32_t k = 1; k <= 10; ++k) ASSERT_EQ(push_minipage(g_, owner(k), 0, 0, 0, 100, 100, nullptr), 0) << k;
  EXPECT_EQ(push_minipage(g_, owner(11), 0, 0, 0, 100, 100, nullptr), st::reported);
  EXPECT_NE(log_.find("M574"), std::string::npos);
  EXPECT_EQ(g_->minipage_depth, 10) << "the stack is unchanged";
  // The pops run backwards because each must name the owner of the topmost minipage.
  for (int32_t k = 10; k >= 1; --k) ASSERT_EQ(pop_minipage(g_, owner(k), 0), 0) << k;
  EXPECT_EQ(g_->minipage_depth, 0);
}

TEST_F(Minipages, SameLevelInPlace) {
  for (int32_t k = 1; k <= 3; ++k) ASSERT_EQ(push_minipage(g_, owner(k), 0, 0, 0, 100, 100, nullptr), 0);
  // With same_level the entry at depth 3 is taken over by the new owner and its size; nothing is
  // added to the stack. The matching pop needs the same flag, and leaves the depth alone too.
  ASSERT_EQ(push_minipage(g_, owner(4), mpflag::same_level, 0, 0, 50, 60, nullptr), 0);
  EXPECT_EQ(g_->minipage_depth, 3);
  EXPECT_EQ(g_->minipages[3].width, 50);
  ASSERT_EQ(pop_minipage(g_, owner(4), mpflag::same_level), 0);
  EXPECT_EQ(g_->minipage_depth, 3);
}

TEST_F(Minipages, APopWidensTheParent) {
  ASSERT_EQ(push_minipage(g_, owner(1), 0, 50, 60, 200, 200, nullptr), 0);
  ASSERT_EQ(put_rect(g_, 5, 5, 10, 10, -1), 0);
  ASSERT_EQ(pop_minipage(g_, owner(1), mpflag::release), 0);
  const MinipageRecord& page = g_->minipages[0];
  // The child starts at 100 + 50 and 200 + 60, so a rectangle at 5, 5 of size 10 covers 155 to 165
  // and 265 to 275. The page takes over these absolute values.
  EXPECT_EQ(std::vector<int32_t>({page.min_x, page.max_x, page.min_y, page.max_y}),
            (std::vector<int32_t>{155, 165, 265, 275}));
  // Lowest used is relative to the page's top at 200: 275 - 200 = 75, plus a line of 12, gives 87.
  EXPECT_EQ(page.lowest_used, 12 + 275 - 200) << "the default line below what the child drew";
}

TEST_F(Minipages, UnbalancedPopsAreRefused) {
  // The two messages are looked for with the debug log on. It is switched off at the end so that
  // the setting does not stay on for other tests.
  host_debug_log(true);
  EXPECT_EQ(pop_minipage(g_, owner(1), 0), st::reported);
  EXPECT_NE(log_.find("MINIPAGE underflow"), std::string::npos);
  EXPECT_EQ(g_->minipage_depth, 0);
  ASSERT_EQ(push_minipage(g_, owner(1), 0, 0, 0, 10, 10, nullptr), 0);
  // A pop by the wrong owner leaves the entry in place, so the rightful owner can still pop it
  // below.
  EXPECT_EQ(pop_minipage(g_, owner(2), 0), st::reported);
  EXPECT_NE(log_.find("Popping the wrong minipage!"), std::string::npos);
  EXPECT_EQ(g_->minipage_depth, 1);
  EXPECT_EQ(pop_minipage(g_, owner(1), 0), 0);
  host_debug_log(false);
}

TEST_F(Minipages, RegistriesGrowAndKeepTheirEntries) {
  GenObjects r{};
  init_gen_objs(&r, 5, e_->pool);
  std::vector<int32_t> capacities;
  for (int32_t k = 0; k < 40; ++k) {
    // Adding returns the new count, which leaves 0 free to mean failure. Owners repeat every 12
    // entries: the registry accepts duplicates.
    ASSERT_EQ(add_gen_obj(&r, owner(k % 12)), k + 1);
    if (capacities.empty() || capacities.back() != r.capacity) capacities.push_back(r.capacity);
  }
  // The registry starts with room for 5 and grows by 30, then by 60.
  EXPECT_EQ(capacities, (std::vector<int32_t>{5, 35, 95}));
  while (r.count < r.capacity) add_gen_obj(&r, owner(0));
  // The registry has just been filled to its capacity of 95, so the next add has to allocate, and
  // that allocation fails.
  faults::fail_nth(faults::Site::pool_allocation, 1);
  EXPECT_EQ(add_gen_obj(&r, owner(1)), 0) << "growing failed";
  faults::reset();
  EXPECT_EQ(r.count, 95);
  EXPECT_EQ(r.items[1], owner(1)) << "the entries are kept";
  // Finding returns the index of the first match. Owner 3 stands at 3, 15, 27 and so on, so once
  // entry 3 is blanked the answer is 15; blanking moves no other entry.
  EXPECT_EQ(find_gen_obj(&r, owner(3)), 3);
  EXPECT_EQ(zero_gen_obj(&r, owner(3)), 3);
  EXPECT_EQ(find_gen_obj(&r, owner(3)), 15);
  // Two entries are removed from index 0 and the rest move down, leaving 95 - 2 = 93 with owner 2
  // in front.
  EXPECT_EQ(lose_gen_objs(&r, 0, 2), 93);
  EXPECT_EQ(r.items[0], owner(2));
  EXPECT_EQ(pop_gen_obj(&r), owner(0));
  term_gen_objs(&r);
  EXPECT_EQ(r.capacity, 0);
}

TEST(SmallRoutines, FamilyNumbers) {
  struct Case {
    const char* name;
    int32_t five;
    int32_t family;
  };
  // Case does not matter, and the sign is part of the answer: "Helvetica" gives 2, while "Helv"
  // and "arial" give -2. The second argument changes some names, such as "bookman" from -1 to 6.
  // Unknown and empty names give -1.
  const Case cases[] = {
      {"Helvetica", 0, 2}, {"Helv", 0, -2}, {"Helv", 1, -2}, {"arial", 0, -2}, {"TIMES", 0, 1},
      {"Times New Roman", 0, -1}, {"Times New Roman", 1, 1}, {"bookman", 0, -1}, {"bookman", 1, 6},
      {"Courier New", 1, 3}, {"palatino", 0, 8}, {"ITC Zaph dingbats", 0, 10}, {"tim", 1, -1}, {"", 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_fam(c.name, static_cast<int32_t>(std::strlen(c.name)), c.five), c.family) << c.name << c.five;
}

TEST(SmallRoutines, EncodedPointers) {
  // Sixteen digits and a terminator; the returned pointer stands on the terminator, ready for
  // appending.
  char buffer[17] = {};
  EXPECT_EQ(setEncodedPtr(buffer, 0x12AB), buffer + 16);
  EXPECT_STREQ(buffer, "00000000000012AB");
  EXPECT_EQ(getEncodedPtr(buffer), 0x12ABu);
  // A malformed string decodes to 0, the same result as an encoded null pointer.
  EXPECT_EQ(getEncodedPtr("00000000000012ab"), 0u) << "only upper-case digits";
}

TEST_F(Minipages, VisitedDirectoriesAndSymbolCharacters) {
  VisitedDirs tree{};
  // The call both asks and records: 0 for a number not yet seen, 1 when it is already in the tree.
  EXPECT_EQ(have_visited_dir(7, e_->pool, &tree), 0);
  EXPECT_EQ(have_visited_dir(3, e_->pool, &tree), 0);
  EXPECT_EQ(have_visited_dir(7, e_->pool, &tree), 1);
  EXPECT_EQ(have_visited_dir(9, nullptr, &tree), 0);
  EXPECT_EQ(have_visited_dir(9, e_->pool, &tree), 0) << "without a pool nothing was recorded";
  GenString s{};
  ASSERT_EQ(append_gstr_ascii(nullptr, &s, 'A', e_->pool), 0);
  ASSERT_EQ(append_gstr_ascii(nullptr, &s, 228, e_->pool), 0);
  // The length counts bytes: one for "A" and three for the sign that code 228 turns into.
  EXPECT_EQ(std::string(s.text, static_cast<size_t>(s.length)), "A\xE2\x84\xA2");
  free_gen_string(e_->pool, &s);
}

}  // namespace
}  // namespace testing_support
