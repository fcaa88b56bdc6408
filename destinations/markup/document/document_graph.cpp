// A stored graph segment in a markup document (`grseg`): the generic
// document replays the segment through the adapter's graphics device into an
// image file, and this method describes the image to the tagset: the output
// object, its image map (one area per link region the device reported), the
// alignment and border around it and the image itself; or, for the metafile
// applet device, the applet whose metacode parameter the replay fills.
//
// Every event this method starts it finishes, innermost first, on success
// and on failure alike. A replay that fails or writes no image is reported
// once, naming the stored entry, and `grseg` answers the failure; the view
// that asked goes on with the rest of the output.
#include <cctype>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/graph/graph_entry.h"
#include "destinations/generic/include/graph/hot_spots.h"
#include "destinations/markup/document/document_files.h"
#include "destinations/markup/document/graph_format.h"
#include "destinations/markup/document/graph_kinds.h"
#include "gap/gap.h"
#include "host/graphics/graph_library.h"
#include "host/graphics/graphics_control.h"
#include "host/core/log.h"

namespace {
constexpr std::string_view kSlideType = "GSLIDE";
constexpr std::string_view kWhite = "CXFFFFFF";
constexpr std::string_view kOfficeTagset = "tagsets.msoffice2k";
constexpr size_t kMapNameRoom = 20;
constexpr size_t kMapEntryRoom = 8;
constexpr int32_t kFileRoom = 1024;
constexpr int32_t kExtensionRoom = 8;

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

std::string lower(std::string_view text) {
  std::string l(text);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// The text of a fixed-size answer buffer: up to its first NUL, without blanks around it.
std::string buffer_text(const char* buffer, size_t room) { return trimmed(std::string_view(buffer, strnlen(buffer, room))); }

// What the graph needs of the adapter, the document and the task's graphics options.
struct GraphSetting {
  std::string device;         // as the adapter names it (the output object's type)
  std::string replay_device;  // the device the replay is asked for
  std::string directory;
  int32_t directory_kind = 0;
  bool slide = false;
  bool office = false;
  bool border = false;
  std::string border_colour;  // "#RRGGBB"
  int32_t width = 0, height = 0;
};

GraphSetting setting_of(Object* self) {
  GraphSetting g;
  g.device = trimmed(markup_adapter_text(self, attr::device));
  g.directory = markup_adapter_text(self, attr::gpath_path);
  g.directory_kind = markup_adapter_int(self, attr::gpath_kind);
  if (!g.directory_kind) {
    g.directory = markup_adapter_text(self, attr::path_path);
    g.directory_kind = markup_adapter_int(self, attr::path_kind);
  }
  if (trimmed(g.directory).empty()) g.directory.clear();  // a blank directory is none
  const DeviceEntry* entry = g.device.empty() ? nullptr : ggdvget(g.device);
  const std::string format = markup_image_format(entry, g.device);
  g.replay_device = markup_replay_device(g.device, format, gendoc_data(self)->image_types.view());
  g.slide = trimmed(markup_text(markup_doc(self), MarkupText::procedure)) == kSlideType;
  const std::string tagset = lower(markup_text(markup_doc(self), MarkupText::tagset_name));
  g.office = tagset == kOfficeTagset || "tagsets." + tagset == kOfficeTagset;
  const GraphicsControlBlock* o = gzcomget();
  g.border = o && (o->options & gcb::border);
  if (g.border) {
    const std::string name = o ? trimmed(std::string_view(o->border_colour, sizeof o->border_colour)) : "";
    g.border_colour = graph_colour_hex(name.empty() ? std::string(kWhite) : name);
  }
  if (g.office) {
    const DeviceParameters p = entry ? host_device_parameters(entry->sections, entry->section_bytes) : DeviceParameters{};
    g.width = o && o->width_set ? o->width_pixels : p.default_width;
    g.height = o && o->height_set ? o->height_pixels : p.default_height;
  }
  return g;
}

// "%8b_map" of the entry name in lower case: the name's first eight
// characters, blank-padded, then "_map", at most 20 characters.
std::string map_name_of(const GraphEntryName& entry) {
  std::string name = lower(entry.member.substr(0, kMapEntryRoom));
  name.resize(kMapEntryRoom, ' ');
  name += "_map";
  if (name.size() > kMapNameRoom) name.resize(kMapNameRoom);
  return name;
}

class MarkupGraph {
 public:
  MarkupGraph(Object* self, ClassRecord* context, const GraphEntryName& entry)
      : self_(self), context_(context), entry_(entry), g_(setting_of(self)), opened_(self) {
    collector_ = GraphWebOutput{ggwbout, self->pool, nullptr};
  }
  ~MarkupGraph() { hot_spots_release(&collector_); }
  MarkupGraph(const MarkupGraph&) = delete;
  MarkupGraph& operator=(const MarkupGraph&) = delete;

  Status run(const Items& in) {
    const bool meta = trimmed(g_.replay_device) == kMetaDevice;
    Status s = meta ? open_applet() : 0;
    if (!failed(s)) s = replay(in);
    if (!failed(s)) s = link_image();
    if (!failed(s)) s = opened_.start({docevent::output_object},
                                      {item_i32(attr::event_current_style, 0), item_text(attr::style, "graph"),
                                       item_text(attr::value_type, g_.device), item_text(attr::document_path, url_)});
    if (!failed(s) && meta) s = opened_.empty({0, EventMode::empty, false, "java_unsupported"});
    if (!failed(s) && !meta) s = place_image();
    const Status closed = opened_.finish_all();
    return failed(s) ? s : closed;
  }

 private:
  Status open_applet() {
    const GraphicsControlBlock* o = gzcomget();
    const int32_t width = o && o->width_set ? o->width_pixels : kMetaDefaultWidth;
    const int32_t height = o && o->height_set ? o->height_pixels : kMetaDefaultHeight;
    Status s = opened_.start({0, EventMode::start, false, "align_output"});
    if (!failed(s) && g_.border) s = opened_.start({0, EventMode::start, false, "graph_border"}, border_items(false));
    if (failed(s)) return s;
    // The applet's events stay open until the replay has filled its metacodes.
    s = send(self_, sel::begin_create_graph, item_text(attr::archive, kMetaArchive),
             item_text(attr::applet_code, kMetaApplet), item_i32(attr::image_border, 0), item_i32(attr::width, width),
             item_i32(attr::height, height), item_text(attr::style, "Graph"), item_text(attr::device, g_.replay_device));
    // The applet's events are the graph's to finish; its environment ends now.
    for (const EventSend& e : markup_take_graph_events(self_)) opened_.adopt(e);
    if (failed(s) || failed(s = send(self_, sel::env_end, item_i32(attr::element_kind, sel::begin_create_graph))))
      return s;
    return opened_.start({0, EventMode::start, false, "metacode_parameter"});
  }

  std::vector<AttributeItem> border_items(bool coloured) const {
    std::vector<AttributeItem> items = {item_text(attr::style, "graph"), item_i32(attr::raw, 1)};
    if (coloured) items.push_back(item_text(attr::pretext, g_.border_colour));
    return items;
  }

  int32_t replay_flag() const { return g_.slide && !g_.border ? 0 : 1; }

  Status replay(const Items& in) {
    std::string file(kFileRoom, '\0'), extension(kExtensionRoom, '\0');
    AttributeItem call[] = {
        item_text(attr::library, entry_.library),    item_text(attr::grseg_catalog, entry_.catalog),
        item_text(attr::grseg_entry, entry_.member), item_text(attr::device, g_.replay_device),
        item_i32(attr::grseg_first_mark, replay_flag()),
        item_i32(attr::grseg_no_titles, in.i32(attr::grseg_no_titles)),
        item_i32(attr::grseg_no_footnotes, in.i32(attr::grseg_no_footnotes)),
        item_ptr(attr::web_output, &collector_),     item_ptr(attr::image_name, file.data()),
        item_ptr(attr::image_extension, extension.data()), item_of(attr::grseg_reference, ty::text),
        item_text(attr::gpath_path, g_.directory),   item_i32(attr::gpath_kind, g_.directory_kind)};
    Status s = send_to(self_, context_->parent, sel::grseg, std::span(call));
    if (failed(s)) return s;
    const AttributeItem& alt = call[10];
    description_ = alt.status == 0 && alt.type == ty::text ? std::string(alt.text_view()) : std::string();
    const std::string name = buffer_text(file.data(), file.size()), ext = buffer_text(extension.data(), extension.size());
    // A replay that wrote no image leaves nothing to describe.
    if (name.empty()) return st::entry_not_found;
    file_ = ext.empty() ? name : name + "." + ext;
    return 0;
  }

  Status link_image() {
    Object* adapter = markup_doc(self_)->adapter;
    if (!adapter) {
      url_ = file_;
      return 0;
    }
    AttributeItem ask[] = {item_of(0, ty::text), item_i32(attr::lookup_id, 0), item_i32(attr::use_graphics_path, 1),
                           item_text(attr::file_path, file_)};
    Status s = send(adapter, sel::full_href, std::span(ask));
    if (status_is(s, st::no_method)) {
      url_ = file_;
      return 0;
    }
    if (!failed(s)) url_ = ask[0].text_view();
    return s;
  }

  Status write_map(const std::string& name, HotSpot* spots) {
    Status s = send(self_, sel::map_start, item_text(attr::name, name));
    for (HotSpot* h = spots; h && !failed(s); h = h->next)
      s = send(self_, sel::area, item_text(attr::area_shape, std::string_view(h->shape, strnlen(h->shape, 4))),
               item_ptr(attr::points, hot_spot_points(h)), item_i32(attr::point_count, h->point_count),
               item_text(attr::area_text, std::string_view(h->text, static_cast<size_t>(h->text_length))));
    const Status ended = send(self_, sel::map_end);
    return failed(s) ? s : ended;
  }

  Status place_image() {
    HotSpot* spots = hot_spots_of(collector_);
    const std::string map = spots ? map_name_of(entry_) : std::string();
    Status s = spots ? write_map(map, spots) : 0;
    hot_spots_release(&collector_);
    if (!failed(s)) s = opened_.start({0, EventMode::start, false, "align_output"});
    if (!failed(s) && g_.border) s = opened_.start({0, EventMode::start, false, "graph_border"}, border_items(true));
    if (failed(s)) return s;
    std::vector<AttributeItem> image = {item_text(0, url_), item_text(attr::alt_text, description_),
                                        item_text(attr::transfer, description_), item_i32(attr::no_base_url, 1)};
    if (!map.empty()) image.push_back(item_text(attr::map_name, map));
    if (g_.office) {
      image.push_back(item_i32(attr::style_width, g_.width));
      image.push_back(item_i32(attr::height_alias, g_.height));
    }
    return send(self_, sel::image, std::span(image));
  }

  Object* self_;
  ClassRecord* context_;
  GraphEntryName entry_;
  GraphSetting g_;
  OpenedEvents opened_;
  GraphWebOutput collector_{};
  std::string description_, file_, url_;
};
}  // namespace

YOL_METHOD(mupdoc_grseg) {
  TraceGuard trace(self, context, selector);
  // A document that draws through a device replays as the generic one does.
  if (gendoc_data(self)->globals && !markup_doc(self)->markup_graphics)
    return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  Items in(count, items);
  const GraphEntryName entry = graph_entry_of(in);
  Status s = 0;
  {
    MarkupGraph graph(self, context, entry);
    s = graph.run(in);
  }
  if (failed(s))
    host_log_warning("The graph " + entry.dotted() + " is missing from the markup output: a step of its output failed.");
  return s;
}
