// graph_replay.h: a stored graph drawn again into a PNG file.
#include "destinations/rtf/include/graph_replay.h"

#include <filesystem>
#include <vector>

namespace {
constexpr int32_t kNameRoom = 1024;
constexpr int32_t kExtensionRoom = 8;
constexpr char kReplayDevice[] = "PNG";
}  // namespace

// Sends the stored graph's library, catalog, entry and options to the generic class together with
// a PNG device and the folder, then builds the path from the name and extension found in the
// buffers afterwards. An empty folder or no generic class answers st::reported before anything is
// sent.
Status rtf_replay_graph(Object* self, ClassRecord* generic, Items in, const std::string& folder, std::string* path) {
  if (folder.empty() || !generic) return st::reported;
  char name[kNameRoom] = {};
  char extension[kExtensionRoom] = {};
  std::vector<AttributeItem> pass;
  for (int16_t id : {attr::library, attr::grseg_catalog, attr::grseg_entry, attr::grseg_name})
    if (in.has(id)) pass.push_back(item_text(id, in.text(id)));
  for (int16_t id : {attr::grseg_first_mark, attr::grseg_no_titles, attr::grseg_no_footnotes})
    if (in.has(id)) pass.push_back(item_i32(id, in.i32(id)));
  pass.push_back(item_text(attr::device, kReplayDevice));
  pass.push_back(item_text(attr::gpath_path, folder));
  // The buffers go by address and are read as zero-terminated text after the send, so they start
  // zeroed.
  pass.push_back(item_ptr(attr::image_name, name));
  pass.push_back(item_ptr(attr::image_extension, extension));
  const Status s = send_to(self, generic, sel::grseg, std::span(pass));
  if (failed(s)) return s;
  *path = (std::filesystem::path(folder) / (std::string(name) + "." + extension)).string();
  // A send that succeeds is not enough: the file must exist. The path is set either way.
  return std::filesystem::exists(*path) ? 0 : st::reported;
}
