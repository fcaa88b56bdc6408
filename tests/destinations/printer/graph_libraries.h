// Stored graphs for printer tests: a graph library GLIB whose catalog GSEG
// holds the segment BARS (one frame), and a device library that knows the
// PNG picture device, for the life of a test.
#pragma once
#include <filesystem>
#include <string_view>

#include "host/graphics/graph_library.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "support/temp_libraries.h"

namespace printer_test {

class GraphLibraries {
 public:
  GraphLibraries() : libraries_("psograph") {
    host_graph_clear_installs();
    const auto graphs = libraries_.root() / "g", devices = libraries_.root() / "devices";
    std::filesystem::create_directories(graphs);
    std::filesystem::create_directories(devices);
    ok_ = host_library_assign("GLIB", graphs.string(), false) == 0 &&
          host_library_assign("GDEVICE0", devices.string(), false) == 0 &&
          host_device_write("GDEVICE0", "PNG", "QUVGDIMG", "PNG", "PNG", 0) == 0;
    GraphSegment s;
    s.name = "BARS";
    s.width = 100;
    s.height = 50;
    GraphElement frame;
    frame.kind = gseg::frame;
    frame.points = {10, 10, 90, 40};
    s.elements = {frame};
    ok_ = ok_ && host_grseg_write("GLIB", "GSEG", s) == 0;
  }
  ~GraphLibraries() { host_graph_clear_installs(); }
  bool ok() const { return ok_; }

  static Status graph(Object* doc, std::string_view entry) {
    return ::send(doc, sel::grseg, item_text(attr::library, "GLIB"), item_text(attr::grseg_catalog, "GSEG"),
                  item_text(attr::grseg_entry, entry));
  }

 private:
  testing_support::TempLibraries libraries_;
  bool ok_ = false;
};

}  // namespace printer_test
