/*
 * Builds sorted number-to-name tables at compile time from two definition lists, which are
 * included over and over with different macro meanings. For each kind of id a first pass counts
 * the entries to size an array, and a second fills it. The arrays are then sorted by number, which
 * both the duplicate checks and the binary search behind the name functions depend on. Nothing is
 * built or changed at run time.
 */
#include "host/core/ids.h"
#include "host/core/ids_graphs.h"
#include "host/core/style_names.h"

#include <algorithm>
#include <array>

namespace {

// Each selector line expands to +1, so the two includes turn into one long sum. The macros are
// defined anew before every include, and in the later passes the kinds not being counted expand to
// nothing.
#define YOL_SEL(name, number) +1
constexpr size_t kSelectorCount = 0
#include "host/core/ids.def"
#define YOL_SEL(name, number) +1
#include "host/core/ids_graphs.def"
    ;
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) +1
constexpr size_t kAttributeCount = 0
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) +1
#include "host/core/ids_graphs.def"
    ;
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_ACCESSOR(name, number) +1
constexpr size_t kAccessorCount = 0
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_ACCESSOR(name, number) +1
#include "host/core/ids_graphs.def"
    ;
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_STYLE(name, number) +1
constexpr size_t kStyleCount = 0
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_STYLE(name, number) +1
#include "host/core/ids_graphs.def"
    ;
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) +1
constexpr size_t kTagCount = 0
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) +1
#include "host/core/ids_graphs.def"
    ;

// Takes the array by value so that it can be sorted during constant evaluation and returned as the
// table itself.
template <size_t N>
constexpr std::array<IdName, N> sorted(std::array<IdName, N> a) {
  std::sort(a.begin(), a.end(), [](const IdName& x, const IdName& y) { return x.number < y.number; });
  return a;
}

// Compares neighbours only, so the array must already be sorted: in 5, 9, 5 the repeated 5 would
// go unseen.
template <size_t N>
constexpr bool numbers_unique(const std::array<IdName, N>& a) {
  for (size_t i = 1; i < N; ++i)
    if (a[i - 1].number == a[i].number) return false;
  return true;
}

// This pass must yield as many entries as the count above: more would not compile, and fewer would
// leave zeroed entries with a null name, which sort in among the real ones.
constexpr auto kSelectors = sorted(std::array<IdName, kSelectorCount>{{
#define YOL_SEL(name, number) {number, #name},
#define YOL_SEL_AS(name, number, text) {number, text},
#include "host/core/ids.def"
#define YOL_SEL(name, number) {number, #name},
#define YOL_SEL_AS(name, number, text) {number, text},
#include "host/core/ids_graphs.def"
}});

constexpr auto kAttributes = sorted(std::array<IdName, kAttributeCount>{{
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) {number, #name},
#define YOL_ATTR_AS(name, number, text) {number, text},
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) {number, #name},
#define YOL_ATTR_AS(name, number, text) {number, text},
#include "host/core/ids_graphs.def"
}});

constexpr auto kAccessors = sorted(std::array<IdName, kAccessorCount>{{
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_ACCESSOR(name, number) {number, #name},
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_ACCESSOR(name, number) {number, #name},
#include "host/core/ids_graphs.def"
}});

constexpr auto kStyles = sorted(std::array<IdName, kStyleCount>{{
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_STYLE(name, number) {number, #name},
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_STYLE(name, number) {number, #name},
#include "host/core/ids_graphs.def"
}});

constexpr auto kTags = sorted(std::array<IdName, kTagCount>{{
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) {number, #name},
#include "host/core/ids.def"
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) {number, #name},
#include "host/core/ids_graphs.def"
}});

static_assert(numbers_unique(kSelectors), "two selectors share a number: give the second a YOL_SEL_ALSO line");
static_assert(numbers_unique(kAttributes), "two attribute ids share a number: give the second a YOL_ATTR_ALSO line");
static_assert(numbers_unique(kStyles), "two style attributes share a number");
static_assert(numbers_unique(kTags), "two stream tags share a number");

const char* lookup(std::span<const IdName> table, int32_t number) {
  // Finds the first entry whose number is not below the one asked for. With entries 10 and 20,
  // asking for 15 lands on 20, which differs, so the answer is null; asking for 25 lands on the
  // end, which must be tested before it is read.
  auto it = std::lower_bound(table.begin(), table.end(), number,
                             [](const IdName& n, int32_t s) { return n.number < s; });
  return it == table.end() || it->number != number ? nullptr : it->name;
}

}  // namespace

const char* selector_name(int32_t selector) {
  // Selectors come first: a number present in both tables answers with the selector's name, and
  // the accessors are searched only when no selector has it.
  const char* n = lookup(kSelectors, selector);
  return n ? n : lookup(kAccessors, selector);
}
const char* attribute_id_name(int32_t id) { return lookup(kAttributes, id); }
const char* style_attribute_name(int32_t id) { return lookup(kStyles, id); }
// The span views a table with static storage, so it stays valid for the whole run, in ascending
// order of number.
std::span<const IdName> selector_names() { return kSelectors; }
std::span<const IdName> attribute_names() { return kAttributes; }
