// The window environment of a task, without a display: windows, panes and
// fields are records that keep what they are given (titles, layout words,
// field texts), so that a program that asks for them goes on and a test reads
// them back. Nothing is shown anywhere.
//
// A switch makes one service fail, so that a caller's paths for a window it
// cannot have are tried: winfail::* names the service, host_window_fail arms it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/status.h"

namespace winst {
constexpr Status refused = st::make(0x8001E201u);  // the switch made the service fail
constexpr Status bad_item = st::make(0x8001E202u); // a null or closed record
}  // namespace winst

// The services the switch can make fail.
namespace winfail {
constexpr int32_t none = 0;
constexpr int32_t open = 1;     // xuropen
constexpr int32_t window = 2;   // yurgwnd
constexpr int32_t pane = 3;     // xugtpan
constexpr int32_t field = 4;    // xugtfld
constexpr int32_t show = 5;     // xuiwnd
constexpr int32_t easel = 6;    // yuggpre (host/graphics/printer_easel.h)
constexpr int32_t info = 7;     // yuginfo and yuggpdb of an easel
constexpr int32_t font = 8;     // yugdfns, yugdgtf and yugfont of an easel
}  // namespace winfail

// The layout words a caller may set in a window record.
constexpr int32_t kWindowLayoutWords = 8;

struct WindowField {
  int32_t row, column, width, attributes;
  std::string text;
};
struct WindowPane {
  int32_t top, left, bottom, right;
  std::vector<WindowField> fields;
};
struct HostWindow {
  uint32_t flags = 0;
  int32_t kind = 0;
  std::string title;
  int32_t layout[kWindowLayoutWords] = {};
  std::vector<WindowPane*> panes;
  bool shown = false;
};
struct WindowEnvironment {
  int32_t task = 0;
  int32_t mode = 0;
  std::vector<HostWindow*> windows;
};

// Arms the switch: the next calls of that service fail until it is disarmed
// with winfail::none.
void host_window_fail(int32_t service);
bool host_window_fails(int32_t service);

// Opens the window environment of a task.
Status xuropen(int32_t task, int32_t mode, WindowEnvironment** out);
// Gets a window with its flags, kind and title.
Status yurgwnd(WindowEnvironment* env, uint32_t flags, int32_t kind, const char* title, HostWindow** out);
// Gets a pane of a window, its rows and columns from top-left to bottom-right.
Status xugtpan(HostWindow* window, WindowPane** out, int32_t top, int32_t left, int32_t bottom, int32_t right);
// Shows a field of a pane: the text (of `length` characters) at a row and column.
Status xugtfld(WindowPane* pane, const char* text, int32_t length, int32_t row, int32_t column, int32_t width,
               int32_t attributes);
// Shows a window.
Status xuiwnd(HostWindow* window);
// Frees a pane, a window (and its panes); null is ignored.
Status xufrpan(WindowPane* pane);
Status xufrwnd(HostWindow* window);
// Closes the environment and everything still in it; null is ignored.
Status xurclos(WindowEnvironment* env);
// Releases the printer a window took for hard copy (argument 0: the current one).
Status yurfclr(int32_t which);
// How many times yurfclr ran (tests).
int32_t host_window_printer_releases();
