// A stored graph in a layout region as a picture file (graph_files.h).
#include "destinations/printer/document/graph_files.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/placed_images.h"
#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"

namespace {
constexpr int32_t kPictureNameRoom = 1024;
constexpr int32_t kPictureExtensionRoom = 8;
constexpr uint32_t kOutOfNamesReported = 0x2;  // bit of messages_once
constexpr char kPictureDevice[] = "PNG";

void fileref_of(const std::string& name, char fileref[8]) {
  std::memset(fileref, ' ', 8);
  std::memcpy(fileref, name.data(), std::min<size_t>(name.size(), 8));
}

// Where the picture files are written: the run's WORK library, else the
// system's temporary directory.
std::string picture_directory() {
  std::string dir = host_library_path("WORK");
  if (dir.empty()) {
    std::error_code error;
    dir = std::filesystem::temp_directory_path(error).string();
  }
  return dir;
}

std::string buffer_text(const char* buffer, size_t room) { return std::string(buffer, strnlen(buffer, room)); }
}  // namespace

bool pso_grseg_to_file_wanted(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->layout_active) return false;
  if (!pso_image_fileref(d->image_filerefs).empty()) return true;
  if (!(d->messages_once & kOutOfNamesReported)) {
    d->messages_once |= kOutOfNamesReported;
    xpslog("%%2zA layout holds more than 10,000 graphs; the graphs after them are drawn on pages of their own.");
  }
  return false;
}

Status pso_grseg_to_file(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items) {
  PsoDocData* d = pso_doc(self);
  const std::string name = pso_image_fileref(d->image_filerefs++);
  const std::string directory = picture_directory();
  char file[kPictureNameRoom] = {};
  char extension[kPictureExtensionRoom] = {};
  AttributeItem call[] = {item_text(attr::device, kPictureDevice), item_text(attr::gpath_path, directory),
                          item_ptr(attr::image_name, file), item_ptr(attr::image_extension, extension),
                          gen_continue(count, items)};
  // A graph that cannot be written has said why; the document goes on.
  Status s = wobmth(self, context->parent, selector, static_cast<int32_t>(std::size(call)), call);
  if (failed(s)) return s;
  const std::string stem = buffer_text(file, sizeof file), ext = buffer_text(extension, sizeof extension);
  if (stem.empty()) return 0;  // nothing was written: nothing to show
  const std::string path = (std::filesystem::path(directory) / (ext.empty() ? stem : stem + "." + ext)).string();
  pso_keep_graph_file(self, path);
  char fileref[8];
  fileref_of(name, fileref);
  s = xxrasgn(fileref, path);
  if (failed(s)) {
    // Without its fileref the picture cannot be named: reported, and the output goes on.
    xprrlog(0, s);
    return 0;
  }
  return gen_frame(&d->failed, send(self, sel::image, item_text(0, "FILEREF:" + name)));
}

void pso_release_image_filerefs(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  for (int64_t n = 0; n < d->image_filerefs; ++n) {
    const std::string name = pso_image_fileref(n);
    if (name.empty()) break;
    char fileref[8];
    fileref_of(name, fileref);
    xxrdasg(fileref);
  }
  d->image_filerefs = 0;
}
