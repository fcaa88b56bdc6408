// RTF.DOCUMENT's grseg: a stored graph as a picture of the body, in the
// "Graph" style. The graph is replayed by the generic document into a PNG
// file of a temporary folder (the host's graphics
// library draws PNG only; a word processor reads "\pngblip" as well as
// "\emfblip"), then copied into the body as hexadecimal lines and removed. A
// graph that cannot be drawn is left out and the file goes on; the caller
// hears of the failure.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/rtf/document/document.h"
#include "host/core/log.h"
#include "host/core/scratch_folder.h"

namespace {
constexpr int32_t kPercent = 100;
constexpr int32_t kNameRoom = 1024;
constexpr int32_t kExtensionRoom = 8;
constexpr char kReplayDevice[] = "PNG";

// The stored graph replayed into a PNG file of the folder; its path.
Status replay(Object* self, ClassRecord* context, Items in, const ScratchFolder& folder, std::string* path) {
  if (folder.path().empty()) return st::reported;
  char name[kNameRoom] = {};
  char extension[kExtensionRoom] = {};
  std::vector<AttributeItem> pass;
  for (int16_t id : {attr::library, attr::grseg_catalog, attr::grseg_entry, attr::grseg_name})
    if (in.has(id)) pass.push_back(item_text(id, in.text(id)));
  for (int16_t id : {attr::grseg_first_mark, attr::grseg_no_titles, attr::grseg_no_footnotes})
    if (in.has(id)) pass.push_back(item_i32(id, in.i32(id)));
  pass.push_back(item_text(attr::device, kReplayDevice));
  pass.push_back(item_text(attr::gpath_path, folder.path()));
  pass.push_back(item_ptr(attr::image_name, name));
  pass.push_back(item_ptr(attr::image_extension, extension));
  const Status s = send_to(self, context->parent, sel::grseg, std::span(pass));
  if (failed(s)) return s;
  *path = (std::filesystem::path(folder.path()) / (std::string(name) + "." + extension)).string();
  return 0;
}

Status picture(Object* self, ClassRecord* context, Items in) {
  const int32_t scale_x = in.i32(attr::layout_x, kPercent), scale_y = in.i32(attr::layout_y, kPercent);
  ScratchFolder folder((std::filesystem::temp_directory_path() / "yol_rtf_graph_XXXXXX").string());
  std::string path;
  if (Status s = replay(self, context, in, folder, &path); failed(s)) return s;
  if (!std::filesystem::exists(path)) return st::reported;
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
