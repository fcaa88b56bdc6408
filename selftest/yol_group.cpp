// The yol group: a word picks the case, then nothing or one digit picks which
// of the word's cases runs; the name without a digit runs the word's first.
#include "selftest/say.h"
#include "selftest/yol_cases.h"

namespace {
struct WordCases {
  const char* word;
  GroupFn plain;       // the name without a digit
  GroupFn digit[7];    // by digit 0..6; null: no such case
};
constexpr WordCases kWords[] = {
    {"string", yol_string1, {nullptr, yol_string1, yol_string2, yol_string3}},
    {"table", yol_table2, {nullptr, nullptr, yol_table2, yol_table3, yol_table4, yol_table5, yol_table6}},
    {"note", yol_note1, {nullptr, yol_note1}},
    {"by", yol_by1, {nullptr, yol_by1}},
    {"perf", yol_perf1, {nullptr, yol_perf1, yol_perf2}},
    {"markup", yol_markup1, {nullptr, yol_markup1}},
    {"style", yol_style1, {nullptr, yol_style1}},
    {"freq", yol_freq1, {nullptr, yol_freq1}},
    {"report", yol_report1, {nullptr, yol_report1}},
};
constexpr std::string_view kGroup = "yol";

GroupFn pick(std::string_view rest, size_t* used) {
  for (const WordCases& w : kWords) {
    const std::string_view word(w.word);
    if (rest.substr(0, word.size()) != word) continue;
    // The first word that begins the rest decides, even when what follows fits none of its cases.
    *used = word.size();
    if (rest.size() == word.size()) return w.plain;
    if (rest.size() != word.size() + 1) return nullptr;
    const char digit = rest[word.size()];
    if (digit < '0' || digit > '6') return nullptr;
    *used += 1;
    return w.digit[digit - '0'];
  }
  return nullptr;
}
}  // namespace

Status yoltods(const CaseCall& call) {
  const std::string_view rest = call.name.substr(kGroup.size());
  size_t used = 0;
  GroupFn run = pick(rest, &used);
  if (!run) {
    say("NOTE: hmmmm. dunno bout this test.");
    return 0;
  }
  CaseCall inner = call;
  inner.name = rest.substr(used);
  return run(inner);
}
