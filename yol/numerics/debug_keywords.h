// zbugi: keywords of the host's diagnostic option (DEBUG=): tells whether a keyword is
// switched on, and at which level.
#pragma once
#include <cstdint>

// 0 when the keyword is not among the option's words; otherwise its level: 1,
// or the number a word gives after "=" (KEYWORD=2). A leading "-" of the keyword
// (and blanks after it) is ignored. Words compare without regard to case; a word
// may end in "*" to stand for every keyword that begins with what comes before
// it. The last matching word decides.
int32_t zbugi(const char* keyword);
