// The dux group's dispatch: the text after "dux" and the whole name's length
// pick one of fourteen cases; anything else is a note and status 0.
#include <string_view>

#include "selftest/dux_cases.h"
#include "selftest/say.h"

namespace {
constexpr size_t kGroupLength = 3;  // "dux"

struct DuxWord {
  std::string_view word;
  GroupFn plain;               // the word alone
  std::string_view suffixes;   // one character each, after the word
  GroupFn by_suffix[6];
  std::string_view long_suffix;  // a longer ending ("iml"), or empty
  GroupFn long_case;
};

// The words are tried in order; the first that begins the rest decides.
const DuxWord kWords[] = {
    {"factoid", dux_factoid, "234", {dux_factoid2, dux_factoid3, dux_factoid4}, {}, nullptr},
    {"add_matrix",
     dux_add_matrix,
     "234567",
     {dux_add_matrix2, dux_add_matrix3, dux_add_matrix4, dux_add_matrix5, dux_add_matrix6, dux_add_matrix7},
     "iml",
     dux_add_matriximl},
    {"add_equation", dux_add_equation, {}, {}, {}, nullptr},
    {"ztxnext", dux_ztxnext, {}, {}, {}, nullptr},
};

GroupFn pick(std::string_view rest) {
  // The shortest word has seven characters: a shorter rest is no case at all.
  if (rest.size() < 7) return nullptr;
  for (const DuxWord& w : kWords) {
    if (rest.substr(0, w.word.size()) != w.word) continue;
    const std::string_view tail = rest.substr(w.word.size());
    if (tail.empty()) return w.plain;
    if (tail.size() == 1) {
      const size_t at = w.suffixes.find(tail[0]);
      return at == std::string_view::npos ? nullptr : w.by_suffix[at];
    }
    return !w.long_suffix.empty() && tail == w.long_suffix ? w.long_case : nullptr;
  }
  return nullptr;
}
}  // namespace

Status yoltdux(const CaseCall& call) {
  const std::string_view rest = call.name.substr(kGroupLength);
  GroupFn run = pick(rest);
  if (!run) {
    say("NOTE: hmmmm. dunno bout this test.");
    return 0;
  }
  return run(call);
}
