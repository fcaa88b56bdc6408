// The valid seeds of the style fuzz target (fuzz/corpus/style_records) are
// styles the template compiler wrote: each is persisted here and its members
// laid out as the target reads them (fuzz/entries/stream_inputs.h). The test
// holds the checked-in seeds to what the writer writes today; with
// YOL_WRITE_SEEDS=1 in the environment it writes them instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/big_endian.h"
#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"
#include "tests/yol/styles/style_fixture.h"
#include "yol/styles/style_internal.h"
#include "yolm/quvyolm.h"

namespace {
namespace fs = std::filesystem;
using testing_support::StyleTest;

// Turns a style built in memory into the bytes of one seed: seed_of persists it and joins the two
// members, and check_seed compares the result with the stored file or writes that file.
class StyleSeeds : public StyleTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, then the compiler's entry is registered under its module name,
    // because the persist in seed_of needs the methods that this module adds to the style class.
    StyleTest::SetUp();
    host_register_module("quvyolm", quvyolm);
  }

  // The seed of a style: selector 0 (restored on its own), the "_strings_"
  // member with its length in front, then "_def_".
  std::vector<uint8_t> seed_of(Object* style, std::string_view name) {
    IsHandle dir = 0;
    EXPECT_EQ(xysopen(store_, &dir, name.data(), size32(name.size()), nullptr, is_kind::directory,
                      is_access::write_new, nullptr),
              0);
    // The order of the items matters: the directory to write into comes first, then the string
    // manager.
    AttributeItem items[2] = {item_stream(0, dir), item_obj(0, manager_)};
    EXPECT_EQ(wobmth(style, nullptr, sel::persist, 2, items), 0) << name;
    // Both members are read back through the handle they were written with, so the directory is
    // closed only after that.
    const std::vector<uint8_t> strings = member_bytes(dir, "_strings_");
    const std::vector<uint8_t> definition = member_bytes(dir, "_def_");
    EXPECT_EQ(xysclos(dir, 1), 0);
    // Byte 0 stays 0 as the selector and bytes 1 to 4 take the length, high byte first: 300 bytes
    // of strings give 00 00 00 01 2C. The definition needs no length because it runs to the end of
    // the seed.
    std::vector<uint8_t> seed(5);
    be::store32(seed.data() + 1, static_cast<uint32_t>(strings.size()));
    seed.insert(seed.end(), strings.begin(), strings.end());
    seed.insert(seed.end(), definition.begin(), definition.end());
    return seed;
  }

  void check_seed(const std::string& file, const std::vector<uint8_t>& seed) {
    const fs::path path = fs::path(YOL_SOURCE_DIR) / "fuzz" / "corpus" / "style_records" / file;
    // Only the presence of the variable counts, so setting it to 0 writes the seeds as well. A
    // writing run compares nothing.
    if (std::getenv("YOL_WRITE_SEEDS")) {
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()),
                                                  static_cast<std::streamsize>(seed.size()));
      return;
    }
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as no bytes, so a missing seed fails the comparison
    // below.
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored, seed) << file << " is not what the writer writes; YOL_WRITE_SEEDS=1 rewrites it";
  }

  Object* element(Object* templ, std::string_view name, std::string_view from = {}) {
    Object* e = style(name);
    attach(templ, name, e);
    // The from name is stored as given, without looking for an element of that name. That allows
    // names defined later, cycles and names that lead nowhere.
    if (!from.empty()) style_data(e)->from_name = handle(from);
    return e;
  }
  void self_inheriting(Object* s) {
    // The flag makes a style resolve its own values when it is restored alone, as selector 0 asks.
    AttributeItem self_inherit = item_flag(attr::self_inherit, 1);
    ASSERT_EQ(wobmth(s, nullptr, sel::set_attrs, 1, &self_inherit), 0);
  }
  StyleAttribute text_record(int32_t id, std::string_view text) {
    StyleAttribute r{};
    r.id = id;
    r.type = stytype::text;
    r.value.text.text = handle(text);
    return r;
  }
};

TEST_F(StyleSeeds, ValuesOfEveryKind) {
  Object* s = style("Data");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(set(s, {{675, "1.5in"}, {2343, "c"}, {681, "auto"}, {874, "bold"}, {872, "10pt"}, {871, "Arial"},
                    {666, "red"}, {427, "#102030"}, {690, "3mm"}}),
            0);
  ASSERT_EQ(put(s, text_record(678, "!TEXTURELOC/a.png")), 0);
  ASSERT_EQ(put(s, text_record(696, "picture.gif")), 0);
  StyleAttribute computed = function(668, stysub::expression, "");
  const char expression[] = "upcase(_val_) || 'en'";
  // The length leaves out the terminating null: sizeof is 22 and the expression has 21 characters.
  ASSERT_EQ(xowrpars(s->pool, expression, sizeof expression - 1, &computed.value.function.expression), 0);
  ASSERT_EQ(put(s, computed), 0);
  // The parsed expression is freed only after put has taken the record. The local record still
  // points to it, so it must not be used again.
  xowrfret(computed.value.function.expression);
  ASSERT_EQ(put(s, function(669, stysub::resolve, "_val_")), 0);
  ASSERT_EQ(put(s, function(670, stysub::symget, "COLOUR")), 0);
  ASSERT_EQ(put(s, function(427, stysub::dynamic, "VALUE")), 0);
  self_inheriting(s);
  check_seed("valid-values-of-every-kind", seed_of(s, "values"));
}

TEST_F(StyleSeeds, ElementsInheritingAlongFromNames) {
  Object* t = style("Styles");
  ASSERT_NE(t, nullptr);
  // A takes from B and B from C. Attribute 666 is set at both ends of the chain, so a reader has
  // to let the nearer value win.
  Object* a = element(t, "A", "B");
  Object* b = element(t, "B", "C");
  Object* c = element(t, "C");
  ASSERT_EQ(set(a, {{675, "1in"}, {666, "red"}}), 0);
  ASSERT_EQ(set(b, {{690, "2in"}}), 0);
  ASSERT_EQ(set(c, {{674, "3in"}, {666, "blue"}}), 0);
  Object* x = element(t, "X", "Y");  // a cycle
  Object* y = element(t, "Y", "X");
  ASSERT_EQ(set(x, {{675, "4in"}}), 0);
  ASSERT_EQ(set(y, {{690, "5in"}}), 0);
  Object* replacement = element(t, "Base");
  style_data(replacement)->replacement = 1;
  ASSERT_EQ(set(replacement, {{427, "white"}}), 0);
  Object* local = element(t, "Data", "Data");
  ASSERT_EQ(set(local, {{675, "1in"}, {674, "2in"}}), 0);
  // The head of the list is the newest record, here 674, so only that one becomes local.
  style_data(local)->static_list->local = 1;
  element(t, "Alone", "Nowhere");
  check_seed("valid-elements-inheriting", seed_of(t, "elements"));
}

TEST_F(StyleSeeds, ReferencesBetweenElements) {
  Object* t = style("refs");
  ASSERT_NE(t, nullptr);
  Object* a = element(t, "A");
  Object* b = element(t, "B");
  Object* c = element(t, "C");
  // The chain for 666 runs from A through B to C, where a real value ends it.
  ASSERT_EQ(put(a, reference(666, "B", 666)), 0);
  ASSERT_EQ(put(b, reference(666, "C", 666)), 0);
  ASSERT_EQ(set(c, {{666, "red"}, {871, "blue"}}), 0);
  // These three are harder to resolve: a text read as a colour, a colour where a dimension is due,
  // and an element that does not exist.
  ASSERT_EQ(put(a, reference(427, "C", 871)), 0);
  ASSERT_EQ(put(a, reference(675, "C", 666)), 0);
  ASSERT_EQ(put(a, reference(690, "Nobody", 666)), 0);
  Object* x = element(t, "X");
  Object* y = element(t, "Y");
  // X and Y refer to each other, so following the references never reaches a value.
  ASSERT_EQ(put(x, reference(666, "Y", 666)), 0);
  ASSERT_EQ(put(y, reference(666, "X", 666)), 0);
  check_seed("valid-references", seed_of(t, "refs"));
}

TEST_F(StyleSeeds, ALoneStyleFromAnotherName) {
  Object* s = style("Header");
  ASSERT_NE(s, nullptr);
  // There are no elements here: the from name and the replacement flag sit on the stored style
  // itself.
  style_data(s)->from_name = handle("Base");
  style_data(s)->replacement = 1;
  ASSERT_EQ(set(s, {{675, "2CM"}, {874, "light"}}), 0);
  check_seed("valid-from-another-name", seed_of(s, "from"));
}
}  // namespace
