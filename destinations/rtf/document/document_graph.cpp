// RTF.DOCUMENT's grseg: a stored graph as a picture of the body, in the
// "Graph" style. The graph is replayed by the generic document into a PNG
// file of a temporary folder (the host's graphics
// library draws PNG only; a word processor reads "\pngblip" as well as
// "\emfblip"), then copied into the body as hexadecimal lines and removed. A
// graph that cannot be drawn is left out and the file goes on; the caller
// hears of the failure.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "destinations/rtf/document/document.h"
#include "destinations/rtf/include/graph_replay.h"
#include "host/core/log.h"
#include "host/core/scratch_folder.h"

namespace {
constexpr int32_t kPercent = 100;
constexpr char kReplayDevice[] = "PNG";

Status picture(Object* self, ClassRecord* context, Items in) {
  const int32_t scale_x = in.i32(attr::layout_x, kPercent), scale_y = in.i32(attr::layout_y, kPercent);
  ScratchFolder folder((std::filesystem::temp_directory_path() / "yol_rtf_graph_XXXXXX").string());
  std::string path;
  if (Status s = rtf_replay_graph(self, context->parent, in, folder.path(), &path); failed(s)) return s;
  return rtfdoc_picture(self, path, kReplayDevice, scale_x, scale_y);
}
}  // namespace

Status rtfdoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (d->failed) return st::reported;
  AttributeItem centre = item_of(attr::text_align, ty::byte);
  centre.v.b = 'C';
  const bool styled = !failed(send(self, sel::env_start, centre, item_text(attr::style, "Graph")));
  Status s = styled ? 0 : st::reported;
  if (!failed(s) && d->adapter) s = send(d->adapter, sel::make_tocentry);
  if (!failed(s)) s = picture(self, context, Items(count, items));
  if (styled) send(self, sel::env_end);
  // The graph is left out and the file goes on; the caller hears of it (its
  // view names the graph in a warning).
  if (failed(s) && !status_is(s, st::reported)) xprrlog(0, s);
  return failed(s) ? st::reported : 0;
}
