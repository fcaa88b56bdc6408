// The listing's order, its display widths and the columns of its table.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "yol/stores/template_listing_internal.h"

namespace {
// Orders the gathered entries, works out how wide their texts are shown and picks the table's
// columns. The walk feeds text lengths into the ListingMeasure fields of the state;
// listing_columns turns them into widths, so it must run after the walk is complete. key_of
// reduces the caller's sort value to one key, used both for sorting and for the name in the
// heading.
constexpr int32_t kNarrowest = 12;
constexpr int32_t kWidest = 40;
constexpr int32_t kIntType = 3;
constexpr int32_t kDoubleType = 5;
constexpr int32_t kTextType = 20;

const char* text_of(const ListingText& t) { return t.text ? t.text : ""; }

// Only single keys count: -4 gives size, while 3, though link and label added together, falls back
// to 0, the path.
int32_t key_of(int32_t sort) {
  const int32_t key = sort < 0 ? -sort : sort;
  switch (key) {
    case listsort::link:
    case listsort::label:
    case listsort::size:
    case listsort::created:
    case listsort::type:
      return key;
    default:
      return 0;
  }
}

// Texts compare as zero-terminated byte strings; a text sorts before every
// longer text that begins with it.
int compare(const ListingEntry& a, const ListingEntry& b, int32_t key) {
  switch (key) {
    case listsort::link:
      return std::strcmp(text_of(a.link), text_of(b.link));
    case listsort::label:
      return std::strcmp(text_of(a.label), text_of(b.label));
    case listsort::size:
      return a.size < b.size ? -1 : a.size > b.size;
    case listsort::created:
      return a.created < b.created ? -1 : a.created > b.created;
    case listsort::type:
      return std::strcmp(a.type_text, b.type_text);
    default:
      return std::strcmp(text_of(a.path), text_of(b.path));
  }
}

// The result is 1 for 0 as well; 9 gives 1, 10 gives 2 and 250 gives 3.
int32_t digits(int64_t n) {
  int32_t d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}
}  // namespace

void ListingMeasure::take(int32_t length) {
  // Empty texts are left out, so longest stays 0 when no entry has text, which is what
  // listing_columns tests.
  if (length <= 0) return;
  longest = std::max(longest, length);
  shortest = std::min(shortest, length);
}

// Words end at a blank, at a character of the word-end class, or at the end.
void ListingMeasure::take_words(std::string_view label) {
  const uint8_t* classes = host_anchor()->char_class;
  int32_t word = 0;
  for (size_t i = 0; i <= label.size(); ++i) {
    const bool end =
        i == label.size() || label[i] == ' ' || (classes[static_cast<uint8_t>(label[i])] & charclass::word_end) != 0;
    if (!end) {
      ++word;
      continue;
    }
    // After the label "Mean" shortest is 4; "Standard Deviation", with words of 8 and 9, then
    // lifts it to 9.
    shortest = std::max(shortest, word);
    word = 0;
  }
}

int32_t ListingMeasure::display_width() const {
  // Rounded up: a shortest of 10 and a longest of 50 give a third of 17 and a width of 17; a
  // longest of 150 gives 50, cut to 40.
  const int32_t third = static_cast<int32_t>((int64_t{longest} + 2) / 3);
  return std::min(kWidest, std::max(std::min(shortest, kNarrowest), third));
}

void listing_sort(ListingState& state, int32_t sort) {
  const int32_t key = key_of(sort);
  const bool descending = sort < 0;
  std::stable_sort(state.entries.begin(), state.entries.end(), [&](const ListingEntry* a, const ListingEntry* b) {
    // Swapping the operands, not negating the result, leaves equal entries neither before nor
    // after each other, so the stable sort keeps their walk order when descending too.
    return descending ? compare(*b, *a, key) < 0 : compare(*a, *b, key) < 0;
  });
}

const char* listing_sort_name(int32_t sort) {
  switch (key_of(sort)) {
    case listsort::link:
      return "LINK";
    case listsort::label:
      return "LABEL";
    case listsort::size:
      return "SIZE";
    case listsort::created:
      return "CREATED";
    case listsort::type:
      return "TYPE";
    default:
      return "PATH";
  }
}

std::vector<ListingColumn> listing_columns(const ListingState& s, int32_t columns) {
  const auto count = static_cast<int64_t>(s.entries.size());
  std::vector<ListingColumn> c = {
      {"Obs", kIntType, offsetof(ListingEntry, row), 0, "fw", digits(count)},
      {"Path", kTextType, offsetof(ListingEntry, path), s.paths.longest, "width_max", s.paths.display_width()},
      {"Type", kTextType, offsetof(ListingEntry, type), s.longest_type, nullptr, 0}};
  // Left out even when asked for if no entry has a link target. Label works the same way, while
  // Size and Created depend on their bits alone.
  if ((columns & listcol::symlink) && s.links.longest > 0)
    c.push_back(
        {"SymLink", kTextType, offsetof(ListingEntry, link), s.links.longest, "width_max", s.links.display_width()});
  if ((columns & listcol::label) && s.labels.longest > 0)
    c.push_back(
        {"Label", kTextType, offsetof(ListingEntry, label), s.labels.longest, "width_max", s.labels.display_width()});
  if (columns & listcol::size)
    c.push_back({"Size", kIntType, offsetof(ListingEntry, size), 0, "fw", digits(s.largest_size)});
  if (columns & listcol::created) c.push_back({"Created", kDoubleType, offsetof(ListingEntry, created), 0, nullptr, 0});
  return c;
}
