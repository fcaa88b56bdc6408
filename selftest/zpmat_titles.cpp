// The task's title record: up to ten lines of a title text, each a start and
// a length into the text, printed centred at the top of a page.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/services/print.h"
#include "host/services/print_line.h"
#include "host/services/text_splitter.h"
#include "selftest/zpmat.h"

namespace {
constexpr int32_t kMaxLines = 10;

struct TitleRecord {
  int32_t count;
  int16_t start[kMaxLines];
  int16_t length[kMaxLines];
};

// One per task, made on its first use.
TitleRecord& record() {
  thread_local TitleRecord r{};
  return r;
}
}  // namespace

int32_t zptiti(int32_t flags, const char* text) {
  TitleRecord& r = record();
  r.count = 0;
  if (!text) return 0;
  const int32_t width = xpoutl(0)->line_size;
  int32_t state = 0;
  while (state >= 0 && r.count < kMaxLines) {
    int32_t start = 0, end = 0, length = 0;
    ztxnext(flags, text, -1, width, &state, &start, &end, &length);
    // The record keeps 16-bit offsets: the title ends before a line it cannot hold.
    constexpr int32_t kMax = std::numeric_limits<int16_t>::max();
    if (start > kMax || length > kMax - start) break;
    r.start[r.count] = static_cast<int16_t>(start);
    r.length[r.count] = static_cast<int16_t>(length);
    ++r.count;
  }
  return r.count + 1;
}

const char* zptitx(const char* text) {
  if (!text) return nullptr;
  const TitleRecord& r = record();
  OutputLine* line = xpoutl(0);
  if (line->lines_left < r.count + 1 && !line->single_line)
  {
    xpoflsh(0);
    xppage();
  } else
    xpoflsh(0);
  const int32_t margin = line->margin;
  line->margin = 1;
  for (int32_t i = 0; i < r.count; ++i) {
    line->column = zcenter(r.length[i]) - 1;
    xpfmtc(text + r.start[i], r.length[i]);
    xpoflsh(0);
  }
  line->margin = margin;
  return text;
}

int32_t zptitle(const char* text) {
  const int32_t count = zptiti(ztx::delimited, text);
  zptitx(text);
  return count;
}
