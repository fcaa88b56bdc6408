#include "yol/output/results/viewers.h"

#include <string_view>

#include "host/core/narrowing.h"
#include "host/services/browser.h"
#include "host/stores/registry.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/core/preference_words.h"
#include "yol/core/preferences.h"

namespace {
// True only when the session has a results window and VIEW below
// YOL\GUI\RESULTS is an explicit yes (a yes/no word or a positive integer): an
// absent or unreadable value, and a word that is not a yes/no word, show
// nothing.
bool viewer_wanted() {
  SessionControlBlock* block = yolggcb(nullptr);
  if (!block || !block->results_window) return false;
  TaskContext* context = host_current_context();
  RegKey key = 0;
  if (failed(xaaopen(context, 0, kResultsKey, static_cast<int32_t>(sizeof kResultsKey - 1), &key))) return false;
  std::string_view name = preference_word(prefmsg::viewer);
  int64_t view = 0;
  if (!name.empty()) yolqbl(context, key, name.data(), size32(name.size()), &view);
  xaaclos(key);
  return view > 0;
}
}  // namespace

const char* yolvhtml(const char* path, int32_t length) {
  if (viewer_wanted()) xubrwsr(path, length, 1);
  return path;
}

const char* yolvterm(const char* path) { return path; }

const char* yolvrtf(const char* path, int32_t) {
  viewer_wanted();
  return path;
}

const char* yolvpdf(const char* path, int32_t) {
  viewer_wanted();
  return path;
}

const char* yolvxls(const char* path, int32_t) {
  viewer_wanted();
  return path;
}
