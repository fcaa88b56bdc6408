// A stored graph segment in the HTML body: the generic document replays the
// segment through the adapter's graphics device into an image file, and this
// method writes the HTML around it: an IMG element with its image map (one
// AREA per link region the device reported), centred or in a one-cell
// layout table, or, for the metafile applet device, the applet whose
// MetaCodes parameter the replay fills.
//
// A step that fails ends the graph without further markup, closes what the
// graph opened, logs a warning naming the stored entry and answers the
// step's status, so that the view knows the graph is missing.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/html/document/document.h"
#include "destinations/generic/include/graph/graph_entry.h"
#include "destinations/generic/include/graph/hot_spots.h"
#include "destinations/html/document/html_writer.h"
#include "host/graphics/graph_library.h"
#include "host/graphics/graphics_control.h"
#include "host/core/log.h"
#include "host/parsing/names.h"
#include "host/services/title_store.h"

namespace {
constexpr std::string_view kMetaDevice = "JAVAMETA";
constexpr std::string_view kSlideType = "GSLIDE";
constexpr int32_t kFileRoom = 1024;
constexpr int32_t kExtensionRoom = 8;
constexpr int32_t kMapNameTail = 20;
constexpr int32_t kDefaultWidth = 649;
constexpr int32_t kDefaultHeight = 481;
constexpr std::string_view kWhite = "CXFFFFFF";
// The metafile viewer the metafile device's graphs are shown by.
constexpr std::string_view kMetaArchive = "yolmeta.jar";
constexpr std::string_view kMetaApplet = "MetafileViewer";

std::string upper(std::string_view text) {
  std::string u(text);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

using Entry = GraphEntryName;

// What the graph needs of the adapter and the task's graphics options.
struct GraphSetting {
  std::string device;     // as the adapter names it
  std::string directory;  // where the image goes; empty for none
  int32_t directory_kind = 0;
  std::string entry_type;
  bool meta = false;
  bool table = false;     // a one-cell layout table around the graph
  bool centred = false;
  GraphicsControlBlock* options = nullptr;
};

GraphSetting setting_of(Object* self) {
  GraphSetting g;
  Object* adapter = html_adapter(self);
  g.device = html_text_attr(adapter, attr::device);
  g.directory = html_text_attr(adapter, attr::gpath_path);
  g.directory_kind = html_int_attr(adapter, attr::gpath_kind);
  if (!g.directory_kind) {
    g.directory = html_text_attr(adapter, attr::path_path);
    g.directory_kind = html_int_attr(adapter, attr::path_kind);
  }
  if (trimmed(g.directory).empty()) g.directory.clear();  // a blank directory is none
  g.entry_type = html_text_attr(adapter, attr::page_name);
  g.meta = upper(g.device).substr(0, kMetaDevice.size()) == kMetaDevice;
  g.options = gzcomget();
  g.table = g.options && (g.options->options & gcb::layout_table);
  const std::string j = html_style_value(self, attr::horizontal_justify);
  g.centred = !j.empty() && (j[0] == 'C' || j[0] == 'c');
  return g;
}

// A slide entry (its type, compared over the type's own length) is replayed
// without drawing unless something is to be placed around it.
bool slide(const GraphSetting& g) {
  const std::string t = upper(trimmed(g.entry_type));
  return !t.empty() && kSlideType.substr(0, t.size()) == t;
}

int32_t replay_flag(const GraphSetting& g) {
  if (g.meta) return g.table || !slide(g) ? 1 : 0;
  return slide(g) && !g.table ? 0 : 1;
}

Status open_table(Object* self, std::vector<AttributeItem> table_items) {
  table_items.insert(table_items.begin(), item_text(attr::style, "Graph"));
  Status s = send(self, sel::table_start, std::span(table_items));
  if (!failed(s)) s = send(self, sel::body_start);
  if (!failed(s)) s = send(self, sel::row_start);
  if (!failed(s)) s = send(self, sel::cell_start);
  return s;
}

Status open_plain(Object* self, bool centred) {
  Status s = centred ? send(self, sel::center_start) : 0;
  if (!failed(s)) s = send(self, sel::put_pre_post_style_items, item_i32(0, 1));
  if (!failed(s)) s = send(self, sel::put_style_item, item_i32(0, attr::pretext));
  return s;
}

Status close_layout(Object* self, const GraphSetting& g) {
  if (g.table) {
    Status s = send(self, sel::cell_end);
    if (!failed(s)) s = send(self, sel::row_end);
    if (!failed(s)) s = send(self, sel::body_end);
    if (!failed(s)) s = send(self, sel::table_end);
    return s;
  }
  Status s = send(self, sel::put_style_item, item_i32(0, attr::posttext));
  if (!failed(s)) s = send(self, sel::put_pre_post_style_items, item_i32(0, 0));
  if (!failed(s) && g.centred) s = send(self, sel::center_end);
  return s;
}

Status meta_applet(Object* self, const GraphSetting& g) {
  const auto& o = g.options;
  const int32_t width = o && o->width_set ? o->width_pixels : kDefaultWidth;
  const int32_t height = o && o->height_set ? o->height_pixels : kDefaultHeight;
  return send(self, sel::create_graph, item_text(attr::archive, kMetaArchive), item_text(attr::applet_code, kMetaApplet),
              item_i32(attr::image_border, 0), item_i32(attr::width, width), item_i32(attr::height, height),
              item_text(attr::style, "Graph"), item_text(attr::device, g.device));
}

// "#RRGGBB" of the graphics options' background colour (white when blank;
// an unknown name is black, as the title colours are).
std::string background(const GraphSetting& g) {
  std::string name = g.options ? trimmed(std::string_view(g.options->background, sizeof g.options->background)) : "";
  return graph_colour_hex(name.empty() ? std::string(kWhite) : name);
}

std::string map_name_of(Object* self) {
  std::string ref = html_text_attr(self, attr::reference_name);
  if (ref.size() > kMapNameTail) ref.erase(0, ref.size() - kMapNameTail);
  for (char& c : ref) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ref + "_map";
}

// The image map: one area per region, the last reported first.
Status write_map(Object* self, const std::string& name, HotSpot* spots) {
  Status s = send(self, sel::map_start, item_text(0, name));
  for (HotSpot* h = spots; h && !failed(s); h = h->next)
    s = send(self, sel::area, item_text(attr::area_shape, std::string_view(h->shape, strnlen(h->shape, 4))),
             item_ptr(attr::points, hot_spot_points(h)), item_i32(attr::point_count, h->point_count),
             item_text(attr::area_text, std::string_view(h->text, static_cast<size_t>(h->text_length))));
  return failed(s) ? s : send(self, sel::map_end);
}

// The text of a fixed-size answer buffer: up to its first NUL, without trailing blanks.
std::string buffer_text(const char* buffer, size_t room) { return trimmed(std::string_view(buffer, strnlen(buffer, room))); }

class GraphWriter {
 public:
  GraphWriter(Object* self, ClassRecord* context, const Entry& entry)
      : self_(self), context_(context), entry_(entry), g_(setting_of(self)) {
    collector_ = GraphWebOutput{ggwbout, self->pool, nullptr};
  }
  ~GraphWriter() { hot_spots_release(&collector_); }
  GraphWriter(const GraphWriter&) = delete;
  GraphWriter& operator=(const GraphWriter&) = delete;

  Status run(const Items& in) {
    Status s = open_before_replay();
    if (!failed(s)) s = replay(in);
    if (!failed(s)) s = link_image();
    if (!failed(s)) s = send(self_, sel::yol_tag, item_text(0, g_.device), item_i32(attr::transfer, 1),
                             item_text(attr::document_path, url_));
    if (!failed(s)) s = g_.meta ? close_meta() : place_image();
    if (!failed(s)) return layout_open_ ? close_layout(self_, g_) : 0;
    // What the graph opened is closed, so that the page stays whole without it.
    if (applet_open_) close_meta();
    if (layout_open_) close_layout(self_, g_);
    host_log_warning("The graph " + entry_.dotted() + " is missing from the HTML output: a step of its output failed.");
    return s;
  }

 private:
  Status open_before_replay() {
    if (!g_.meta) return 0;
    layout_open_ = true;
    Status s = g_.table ? open_table(self_, {}) : open_plain(self_, g_.centred);
    if (failed(s)) return s;
    s = meta_applet(self_, g_);
    applet_open_ = !failed(s);
    return s;
  }

  Status replay(const Items& in) {
    char file[kFileRoom] = {};
    char extension[kExtensionRoom] = {};
    AttributeItem call[] = {
        item_text(attr::library, entry_.library),   item_text(attr::grseg_catalog, entry_.catalog),
        item_text(attr::grseg_entry, entry_.member), item_text(attr::device, g_.device),
        item_i32(attr::grseg_first_mark, replay_flag(g_)), item_i32(attr::grseg_no_titles, in.i32(attr::grseg_no_titles)),
        item_i32(attr::grseg_no_footnotes, in.i32(attr::grseg_no_footnotes)), item_ptr(attr::web_output, &collector_),
        item_ptr(attr::image_name, file),           item_ptr(attr::image_extension, extension),
        item_of(attr::grseg_reference, ty::text),          item_text(attr::gpath_path, g_.directory),
        item_i32(attr::gpath_kind, g_.directory_kind)};
    Status s = send_to(self_, context_->parent, sel::grseg, std::span(call));
    if (failed(s)) return s;
    AttributeItem& alt = call[10];
    alt_ = alt.status == 0 && alt.type == ty::text ? std::string(alt.text_view()) : std::string();
    const std::string name = buffer_text(file, sizeof file), ext = buffer_text(extension, sizeof extension);
    // A replay that wrote no image leaves nothing to show.
    if (name.empty()) return st::entry_not_found;
    file_ = ext.empty() ? name : name + "." + ext;
    if (file_.size() > kFileRoom) file_.resize(kFileRoom);
    return 0;
  }

  Status link_image() {
    AttributeItem ask[] = {item_of(0, ty::text), item_i32(attr::lookup_id, 0), item_i32(attr::use_graphics_path, 1),
                           item_text(attr::file_path, file_)};
    Status s = send(html_adapter(self_), sel::full_href, std::span(ask));
    if (!failed(s)) url_ = ask[0].text_view();
    return s;
  }

  Status close_meta() {
    applet_open_ = false;
    HtmlWriter w(self_);
    w.put("\">", hflag::line).put("Sorry, there was a problem displaying the applet in your browser.", hflag::line);
    return w.put("</APPLET>", hflag::line).write();
  }

  Status place_image() {
    layout_open_ = true;
    Status s = g_.table ? open_table(self_, {item_text(attr::background_color, background(g_))})
                        : open_plain(self_, g_.centred);
    if (failed(s)) return s;
    HotSpot* spots = hot_spots_of(collector_);
    const std::string map = spots ? map_name_of(self_) : std::string();
    if (spots && failed(s = write_map(self_, map, spots))) return s;
    hot_spots_release(&collector_);
    std::vector<AttributeItem> image = {item_text(0, url_), item_text(attr::alt_text, alt_),
                                        item_i32(attr::no_base_url, 1), item_i32(attr::accepted_ignored, 1)};
    if (!map.empty()) image.push_back(item_text(attr::map_name, map));
    return send(self_, sel::image, std::span(image));
  }

  Object* self_;
  ClassRecord* context_;
  Entry entry_;
  GraphSetting g_;
  GraphWebOutput collector_{};
  bool layout_open_ = false;
  bool applet_open_ = false;  // its MetaCodes parameter waits for the replay
  std::string alt_, file_, url_;
};
}  // namespace

Status htmdoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send(self, sel::env_start, item_i32(attr::element_kind, sel::grseg), item_text(attr::style, "Graph"));
  if (failed(s)) return s;
  Items in(count, items);
  const Entry entry = graph_entry_of(in);
  Status r = 0;
  {
    GraphWriter graph(self, context, entry);
    r = graph.run(in);
  }
  s = send(self, sel::env_end, item_i32(attr::element_kind, sel::grseg));
  return failed(r) ? r : s;
}
