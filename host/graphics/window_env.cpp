/*
 * Keeps windows, panes and fields as plain heap records in a tree: the environment lists its
 * windows, a window its panes, a pane its fields. Callers get bare pointers into that tree, which
 * stays the owner until xurclos takes it down. The calls that build or show first check their
 * arguments, then ask the failure switch, and only then change anything, so a refused call leaves
 * the tree as it was.
 */
#include "host/graphics/window_env.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_failing{winfail::none};
std::atomic<int32_t> g_releases{0};
}  // namespace

void host_window_fail(int32_t service) { g_failing = service; }
// An idle switch holds none, so without the first test a query for none would count as a failure.
bool host_window_fails(int32_t service) { return service != winfail::none && g_failing == service; }

Status xuropen(int32_t task, int32_t mode, WindowEnvironment** out) {
  if (!out) return winst::bad_item;
  *out = nullptr;
  if (host_window_fails(winfail::open)) return winst::refused;
  *out = new WindowEnvironment{task, mode, {}};
  return 0;
}

Status yurgwnd(WindowEnvironment* env, uint32_t flags, int32_t kind, const char* title, HostWindow** out) {
  if (!out) return winst::bad_item;
  *out = nullptr;
  if (!env) return winst::bad_item;
  if (host_window_fails(winfail::window)) return winst::refused;
  auto* w = new HostWindow;
  w->flags = flags;
  w->kind = kind;
  w->title = title ? title : "";
  env->windows.push_back(w);
  *out = w;
  return 0;
}

Status xugtpan(HostWindow* window, WindowPane** out, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  if (!out) return winst::bad_item;
  *out = nullptr;
  if (!window) return winst::bad_item;
  if (host_window_fails(winfail::pane)) return winst::refused;
  auto* p = new WindowPane{top, left, bottom, right, {}};
  window->panes.push_back(p);
  *out = p;
  return 0;
}

Status xugtfld(WindowPane* pane, const char* text, int32_t length, int32_t row, int32_t column, int32_t width,
               int32_t attributes) {
  // Null text is accepted only with length 0. The length decides how much is copied, not a
  // terminator.
  if (!pane || (!text && length > 0) || length < 0) return winst::bad_item;
  if (host_window_fails(winfail::field)) return winst::refused;
  pane->fields.push_back({row, column, width, attributes, std::string(text ? text : "", static_cast<size_t>(length))});
  return 0;
}

Status xuiwnd(HostWindow* window) {
  if (!window) return winst::bad_item;
  if (host_window_fails(winfail::show)) return winst::refused;
  window->shown = true;
  return 0;
}

Status xufrpan(WindowPane* pane) {
  // A pane stays on its window's list until the window goes: the window
  // frees what is left of it, so a pane is never freed twice.
  if (pane) pane->fields.clear();
  return 0;
}

// Empties the window but does not delete it, since the environment still lists it. Clearing the
// pane list lets xurclos run this again on a window already freed without deleting a pane twice.
Status xufrwnd(HostWindow* window) {
  if (!window) return 0;
  for (WindowPane* p : window->panes) delete p;
  window->panes.clear();
  window->title.clear();
  window->shown = false;
  return 0;
}

Status xurclos(WindowEnvironment* env) {
  if (!env) return 0;
  for (HostWindow* w : env->windows) {
    xufrwnd(w);
    delete w;
  }
  delete env;
  return 0;
}

Status yurfclr(int32_t) {
  ++g_releases;
  return 0;
}

int32_t host_window_printer_releases() { return g_releases; }
