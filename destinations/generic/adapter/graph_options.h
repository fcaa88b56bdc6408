// The session's graph options as the titles reader uses them: default title
// and text colours, fonts and heights, kept in a 6216-byte block under the
// named value "__GCB_GOPTIONS" and cached per graph context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct TaskContext;

namespace gopt {

constexpr int32_t kBlockSize = 6216;
constexpr int32_t kLongFont = 256;
// Unit letters by index; a blank takes the default unit's letter.
constexpr char kUnitLetters[] = " PCILDTA";

struct LongFont {
  int16_t length;
  char name[kLongFont];
};

struct GraphOptions {
  TaskContext* context;  // the context the block belongs to
  char title_colour[8];
  char text_colour[8];
  char title_font[8];  // "UNKNOWN" counts as none
  char text_font[8];
  LongFont long_title_font;
  LongFont long_text_font;
  char pad[4];
  double title_height;  // negative: unset
  double text_height;
  int16_t title_unit;   // indexes into kUnitLetters
  int16_t text_unit;
  int16_t default_unit;
  char device[8];
  char rest[5626];  // options only the graphics system reads
};
static_assert(sizeof(GraphOptions) == kBlockSize);
static_assert(offsetof(GraphOptions, title_height) % 8 == 0);

}  // namespace gopt

// Fills a block with the defaults: blank names, heights -1, default unit 4.
void ggzinit(gopt::GraphOptions* block);
// The session's block ("__GCB_GOPTIONS"), made on first use with `goptcln` as
// its exit handler; its device name from the option DEVICE. Null without memory.
gopt::GraphOptions* ggzread(TaskContext* context);
// The block of the current graph context: null when there is no graph context
// ("__GCB_GRAPH"); also recorded in the graphics anchor when that has none.
gopt::GraphOptions* ggzge_t(TaskContext* graph_context, TaskContext* value_context);
// Exit handler: frees the session's block.
void goptcln(TaskContext* context, int32_t handle);
