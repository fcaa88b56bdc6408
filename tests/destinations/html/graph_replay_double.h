// A stand-in for the generic document's replay of a stored graph, installed
// in place of GENIO.DOCUMENT's `grseg` for one test: it writes a fixed 1x1
// PNG named after the entry into the directory it is given, answers the
// file's name and extension and the graph's alternative text, and reports the
// fixture's link regions through the caller's collector, in order. It keeps
// what each call asked for, and can be made to fail.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/graphics/graph_library.h"
#include "host/classes/methods.h"

namespace html_test {

struct FixtureSpot {
  std::vector<double> points;  // x, y pairs
  std::string text;
  std::string shape = "RECT";
};

struct ReplayCall {
  std::string library, catalog, entry, device, directory;
  int32_t first_mark = -1;
  int32_t no_titles = -1, no_footnotes = -1;  // 1794, 1795 as given
};

class GraphReplayDouble {
 public:
  GraphReplayDouble() {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("genio", "document", &cls), 0);
    for (MethodEntry* e = cls ? cls->buckets[sel::grseg & cls->hash_mask] : nullptr; e; e = e->next)
      if (e->selector == sel::grseg) entry_ = e;
    EXPECT_NE(entry_, nullptr);
    if (!entry_) return;
    saved_ = entry_->callable;
    entry_->callable = &callable_;
    current() = this;
  }
  ~GraphReplayDouble() {
    if (entry_) entry_->callable = saved_;
    current() = nullptr;
  }
  GraphReplayDouble(const GraphReplayDouble&) = delete;
  GraphReplayDouble& operator=(const GraphReplayDouble&) = delete;

  std::vector<FixtureSpot> spots;
  std::string alt = "A graph";
  Status fail = 0;  // answered instead of replaying
  std::vector<ReplayCall> calls;

  static constexpr unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
      0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
      0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
      0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

 private:
  static GraphReplayDouble*& current() {
    static GraphReplayDouble* d = nullptr;
    return d;
  }

  static Status replay(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
    GraphReplayDouble* d = current();
    Items in(count, items);
    ReplayCall call{std::string(in.text(attr::library)), std::string(in.text(attr::grseg_catalog)),
                    std::string(in.text(attr::grseg_entry)), std::string(in.text(attr::device)),
                    std::string(in.text(attr::gpath_path)), in.i32(attr::grseg_first_mark, -1),
                    in.i32(attr::grseg_no_titles, -1), in.i32(attr::grseg_no_footnotes, -1)};
    d->calls.push_back(call);
    if (d->fail) return d->fail;
    std::string name = call.entry;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Without a directory the name is answered, but no file is written.
    if (!call.directory.empty())
      std::ofstream(std::filesystem::path(call.directory) / (name + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    auto* file = static_cast<char*>(in.ptr(attr::image_name));
    auto* extension = static_cast<char*>(in.ptr(attr::image_extension));
    if (file) std::snprintf(file, 1024, "%s", name.c_str());
    if (extension) std::snprintf(extension, 8, "png");
    if (AttributeItem* alt = in.find(attr::grseg_reference)) *alt = item_text(alt->id, d->alt);
    auto* web = static_cast<GraphWebOutput*>(in.ptr(attr::web_output));
    for (const FixtureSpot& f : d->spots) {
      GraphHotSpot h{};
      h.point_count = static_cast<double>(f.points.size() / 2);
      std::memcpy(h.points, f.points.data(), sizeof(double) * std::min<size_t>(f.points.size(), 200));
      h.text_length = static_cast<double>(f.text.size());
      h.text = f.text.empty() ? nullptr : f.text.data();
      std::memcpy(h.shape, f.shape.data(), std::min<size_t>(4, f.shape.size()));
      h.collector = web;
      if (Status s = web && web->callback ? web->callback(&h) : 0; failed(s)) return s;
    }
    return 0;
  }

  MethodEntry* entry_ = nullptr;
  Callable* saved_ = nullptr;
  Callable callable_{replay, nullptr, sel::grseg};
};

}  // namespace html_test
