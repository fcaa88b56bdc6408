// MEASURED.DOC's grseg: a stored graph handed to the tagset as hexadecimal
// text ("graph", then "bodytbl_pcr" pieces of at most 128 characters). The
// graph is replayed by the generic document into an image file of a
// temporary folder made in the session's work library, read back record by
// record and removed; a file the caller names (item 809) is read instead.
// The host's graphics library draws PNG only: a graph for another device is
// logged and left out. A graph is never the caller's failure: each failure
// is logged, and the output goes on without it.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "destinations/measured/document/document.h"
#include "destinations/measured/document/environment.h"
#include "destinations/rtf/include/graph_replay.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/options.h"
#include "host/core/scratch_folder.h"

namespace {
constexpr size_t kDeviceRoom = 8;
constexpr size_t kRecordLength = 256;  // bytes of the image read at a time
constexpr size_t kHexPiece = 128;

// The stored graph replayed by the generic document into a PNG file of the
// folder; its path.
Status replay(Object* self, Items in, const ScratchFolder& folder, std::string* path) {
  ClassRecord* generic = nullptr;
  if (Status s = host_find_class("genio", "document", &generic); failed(s)) return s;
  return rtf_replay_graph(self, generic, in, folder.path(), path);
}

// Fires the graph's events for the file's bytes.
Status stream_file(Object* self, const std::string& path, std::string_view device) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    xpslog("%%2zThe graph file %s could not be read; the graph is left out.", path.c_str());
    return st::reported;
  }
  meas_fire(self, "graph", Fire::plain, item_text(attr::value, device));
  std::vector<char> record(kRecordLength);
  while (in.read(record.data(), static_cast<std::streamsize>(record.size())) || in.gcount() > 0) {
    meas_hex_events(self, std::string_view(record.data(), static_cast<size_t>(in.gcount())));
    if (in.eof()) break;
  }
  return 0;
}
}  // namespace

std::string meas_graph_device(std::string_view given) {
  std::string name(given.substr(0, std::min(given.size(), kDeviceRoom)));
  name.erase(name.find_last_not_of(' ') + 1);
  const std::string padded = name + std::string(kDeviceRoom - name.size(), ' ');
  for (std::string_view kept : {"QUVEMF  ", "PNG     ", "JPEG    "})
    if (!name.empty() && kept.substr(0, name.size()) == name && padded == kept) return name;
  return "QUVEMF";
}

void meas_hex_events(Object* document, std::string_view bytes) {
  const std::string hex = meas_hex(bytes);
  for (size_t at = 0; at < hex.size(); at += kHexPiece)
    meas_fire(document, "bodytbl_pcr", Fire::start, item_text(attr::value, std::string_view(hex).substr(at, kHexPiece)));
}

YOL_METHOD(measdoc_grseg) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  AttributeItem centre = item_of(attr::text_align, ty::byte);
  centre.v.b = 'C';
  send(self, sel::env_start, centre, item_text(attr::style, "Graph"));
  std::string given(in.text(attr::value_type));
  if (!in.has(attr::value_type)) {
    std::string option;
    if (failed(xoptcgt("DEVICE", &option))) option.clear();
    given = option;
  }
  const std::string device = meas_graph_device(given);
  const std::string_view file = in.text(attr::graph_file);
  std::string base = host_library_path("WORK");
  if (base.empty()) base = std::filesystem::temp_directory_path().string();
  ScratchFolder folder(base + "/#measXXXXXX");
  std::string path(file);
  Status s = 0;
  if (file.empty() && device != "PNG") {
    xpslog("%%3zThe graph cannot be drawn for the device %s here; it is left out.", device.c_str());
    s = st::reported;
  } else if (file.empty()) {
    s = replay(self, in, folder, &path);
    if (failed(s) && !status_is(s, st::reported)) xprrlog(0, s);
  }
  if (!failed(s)) s = stream_file(self, path, device);
  send(self, sel::env_end);
  if (failed(s)) return 0;
  meas_fire(self, "graph", Fire::finish);
  if (MeasuredDocData* d = meas_doc(self)) ++d->graphs;
  return 0;
}
