// The steps the destinations' graph views share (stgdest.h): the document and
// its kinds, the temporary description files, the picture's size and name,
// drawing it through the graph image renderer, and the reference and texts a
// destination writes around it.
#include "destinations/statgraph/views/stgdest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <span>
#include <sstream>
#include <vector>

#include "host/stores/filerefs.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/parsing/names.h"
#include "yol/include/control_blocks.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kNoMapFile = 716;
constexpr int32_t kNoApplet = 601;
constexpr int32_t kHalf = 50;
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr int32_t kTestNameRoom = 8;
constexpr std::string_view kStaticMap = "STATICMAP";
constexpr std::string_view kTestType = "grf";
constexpr std::string_view kWrittenInstead = "png";
// Units a style size counts in for a picture: none given, or pixels.
constexpr int32_t kUnitNone = 0;
constexpr int32_t kUnitPixels = 4;
constexpr double kLargestSide = 32767.0;

// Gives an empty string for a null handle, a failed lookup or a length of zero or less. The
// returned length bounds the copy, so the text needs no terminator.
std::string handle_text(Object* strings, StringHandle h) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!h || failed(yolv::yolgstr(strings, h, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

// Strips blanks only, at both ends; tabs and other white space stay.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// A style size of the "Graph" element: a value above 1.0 in no unit or in
// pixels, rounded half up; 0 otherwise.
int32_t style_size(Object* element, int16_t id) {
  AttributeItem ask[2] = {item_ptr(0, nullptr), item_of(id, ty::v64)};
  if (!element || failed(send(element, sel::export_style, std::span<AttributeItem>(ask))) || ask[1].status != 0)
    return 0;
  // The answer comes back as a pointer to a style record, from which only the dimension's value
  // and unit are read. A null pointer counts as no size given.
  const auto* record = static_cast<const StyleAttribute*>(ask[1].v.ptr);
  if (!record) return 0;
  return stgdest_style_pixels(record->value.dimension.value, record->value.dimension.unit);
}

// Counts decimal digits without the sign: 0 gives 1, 9 gives 1 and 120 gives 3. stgdest_base_name
// uses it to see how much room the counter takes.
int32_t digits(int64_t n) {
  int32_t count = 1;
  for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++count;
  return count;
}

// A name that can stand as a file name: letters, digits, "_" and "-" kept,
// every other character "_" (an output's name never leads out of the folder).
std::string file_safe(std::string_view name) {
  std::string out;
  for (char c : name) {
    // std::isalnum is undefined for negative values, so a plain char above 127 must be made
    // unsigned first. The test goes byte by byte: "my plot.1" becomes "my_plot_1".
    const auto u = static_cast<unsigned char>(c);
    out += std::isalnum(u) || c == '_' || c == '-' ? c : '_';
  }
  return out.empty() ? std::string("graph") : out;
}

bool exists(const std::string& path) {
  std::error_code e;
  return std::filesystem::is_regular_file(path, e);
}

// A picture is there when its file holds something: the empty file that
// reserved a temporary name is none.
bool drawn(const std::string& path) {
  std::error_code e;
  // The error code has to be checked as well as the size, because a failing file_size returns the
  // largest unsigned value, which would pass as greater than 0.
  return exists(path) && std::filesystem::file_size(path, e) > 0 && !e;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

DestView* stgdest_state(Object* self, const ClassRecord* context) {
  auto* d = data_of<DestGraphViewData>(self, context);
  // Made on first use, so callers need no separate creation step. This relies on the pointer being
  // null before the first call.
  if (!d->dest) d->dest = new (std::nothrow) DestView;
  return d->dest;
}

void stgdest_free(Object* self, const ClassRecord* context) {
  auto* d = data_of<DestGraphViewData>(self, context);
  delete d->dest;
  // Clearing the pointer makes a second call harmless.
  d->dest = nullptr;
}

Object* stgdest_object(Object* o, int16_t id) {
  if (!o) return nullptr;
  // An answer counts only when the send succeeds, the item's own status is 0 and the item holds an
  // object. Anything else reads as null, which the other readers accept in turn, so calls can be
  // chained without checks.
  AttributeItem it = item_obj_out(id);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0 || it.type != ty::object) return nullptr;
  return it.v.obj;
}

std::string stgdest_text(Object* o, int16_t id) {
  if (!o) return {};
  AttributeItem it = item_of(id, ty::text);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0 || it.type != ty::text) return {};
  return std::string(it.text_view());
}

int32_t stgdest_int(Object* o, int16_t id) {
  if (!o) return 0;
  AttributeItem it = item_of(id, ty::i32);
  if (failed(send(o, sel::get_attrs, it)) || it.status != 0) return 0;
  return item_int(it);
}

const SessionControlBlock* stgdest_session(Object* self) { return stgview_data(self)->view.base.session; }

std::string stgdest_requested(Object* self) {
  const SessionControlBlock* block = stgdest_session(self);
  if (!block || !block->graph_options.image_format.text || block->graph_options.image_format.length <= 0) return {};
  const RoomText& t = block->graph_options.image_format;
  // Trimmed and upper-cased so that it can be compared directly with constants such as kStaticMap.
  // A session that names no type, or only blanks, gives an empty string.
  return upper_case(trimmed(std::string(t.text, static_cast<size_t>(t.length))));
}

bool stgdest_end_of_rows(int32_t count, const AttributeItem* items) {
  // The end flag sits in the third item, so a shorter delivery can never count as the end.
  return count >= 3 && items && (items[2].v.i32 == finalcode::end || items[2].v.i32 == finalcode::end_only);
}

bool stgdest_listed(std::string_view kinds, std::string_view type) {
  const std::string all = upper_case(kinds), wanted = upper_case(type);
  size_t at = 0;
  // The bound is inclusive so that the piece after the last comma is looked at too, even when it
  // is empty. For "png, GIF" and "gif" the pieces compared are "PNG" and then "GIF", which
  // matches. The list's pieces are trimmed, but the wanted type is not.
  while (at <= all.size()) {
    const size_t comma = std::min(all.find(',', at), all.size());
    if (trimmed(all.substr(at, comma - at)) == wanted) return true;
    at = comma + 1;
  }
  return false;
}

Status stgdest_begin(Object* self, DestView* v, std::string_view kinds) {
  Object* adapter = stgview_data(self)->view.adapter;
  v->document = stgdest_object(adapter, attr::document_object);
  v->document_type = stgdest_int(v->document, attr::value_type);
  const std::string option = kinds.empty() ? trimmed(stgdest_text(v->document, attr::image_types)) : std::string(kinds);
  // Having no kinds is not an error: the call succeeds with no_graph set, and render_kind and
  // image_type keep their earlier values. Callers must test the flag, as stgdest_embed_process
  // does.
  if (option.empty()) {
    v->no_graph = true;
    return 0;
  }
  return stgview_render_parms(stgdest_requested(self), option, &v->render_kind, &v->image_type);
}

void stgdest_static_only(DestView* v) {
  if (v->render_kind == stgrender::static_image) return;
  xpmlog(kMessages, kNoApplet);
  v->render_kind = stgrender::static_image;
}

bool stgdest_wants_map(Object* self) { return stgdest_requested(self) == kStaticMap; }

int32_t stgdest_utf8(Object* self) {
  const std::string encoding = upper_case(stgdest_text(stgview_data(self)->view.adapter, attr::encoding_name));
  return encoding == "UTF-8" || encoding == "UTF8" ? 1 : 0;
}

int32_t stgdest_test(Object* self) {
  const SessionControlBlock* block = stgdest_session(self);
  return block && block->graph_options.test ? 1 : 0;
}

Status stgdest_parent(Object* self, const ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items) {
  // Dispatch starts at the parent of the class whose method is running, not at the object's own
  // class, so the call cannot come back to the same method. A negative count is passed on as an
  // empty span.
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

Status stgdest_files(Object* self, std::string_view prefix, bool data_file, std::string_view tagset) {
  StgViewState* st = stgview_state(self);
  if (!st) return st::out_of_memory;
  st->graph_tagset = std::string(tagset);
  Status s = stgview_make_temp(self, prefix, &st->view_file_path, &st->view_file_ref);
  // The data file is tried only once the view file exists. Without data_file its path in the state
  // is left as it was, and stgdest_draw passes that path on to the renderer.
  if (!failed(s) && data_file) s = stgview_make_temp(self, prefix, &st->data_file_path, &st->data_file_ref);
  return s;
}

void stgdest_size(Object* self, int32_t* width, int32_t* height) {
  StgViewState* st = stgview_state(self);
  *width = st ? st->graph_width : 0;
  *height = st ? st->graph_height : 0;
  // Each side is filled in separately, and only a side that is exactly 0 is looked up in the
  // style. A template width of 800 with no height anywhere gives 800 by 480. A negative side skips
  // the style and takes the default below.
  if ((*width == 0 || *height == 0) && st && st->style) {
    Object* strings = stgview_data(self)->view.interface_copy.string_manager;
    Object* element = yolv::yolgstl(st->style, strings, nullptr, "Graph", 5);
    if (*width == 0) *width = style_size(element, attr::style_width);
    if (*height == 0) *height = style_size(element, attr::height_alias);
  }
  if (*width <= 0) *width = kDefaultWidth;
  if (*height <= 0) *height = kDefaultHeight;
}

int32_t stgdest_style_pixels(double value, int32_t unit) {
  // The negated comparison also turns away a NaN, which would fail every ordinary range test. The
  // upper limit keeps the cast within range. So 1.0 gives 0, 1.5 gives 2, 640.4 gives 640 and
  // 40000 gives 0.
  if (!(value > 1.0) || (unit != kUnitNone && unit != kUnitPixels) || value > kLargestSide) return 0;
  return static_cast<int32_t>(std::floor(value + 0.5));
}

std::string stgdest_output_name(Object* self) {
  const OutputInterface& out = stgview_data(self)->view.interface_copy;
  return handle_text(out.string_manager, out.name);
}

std::string stgdest_output_label(Object* self) {
  const OutputInterface& out = stgview_data(self)->view.interface_copy;
  return handle_text(out.string_manager, out.label);
}

std::string stgdest_base_name(Object* self) {
  auto* block = const_cast<SessionControlBlock*>(stgdest_session(self));
  // The name uses the counter's value before the increment, and the counter moves on whichever way
  // the base is chosen below, so successive pictures in a session get different numbers. The const
  // is cast away for this one change; without a session block the number is always 0.
  const int64_t counter = block ? block->graph_options.image_counter++ : 0;
  const bool test = block && block->graph_options.test;
  std::string given;
  if (block && block->graph_options.image_name.text && block->graph_options.image_name.length > 0)
    given = trimmed(std::string(block->graph_options.image_name.text,
                                static_cast<size_t>(block->graph_options.image_name.length)));
  std::string base;
  if (!given.empty()) {
    base = file_safe(given);
  } else if (test) {
    base = znamfix(namemode::any, stgdest_output_name(self));
    // With counter 12 the number takes 2 of the 8 places, so an 11-character name is cut to 6. At
    // least one place is left for the name however long the number grows.
    base.resize(std::min(base.size(), static_cast<size_t>(std::max(kTestNameRoom - digits(counter), 1))));
    base = file_safe(base);
  } else {
    base = file_safe(stgdest_output_name(self));
  }
  return base + std::to_string(counter);
}

std::string stgdest_image_folder(Object* self) {
  Object* adapter = stgview_data(self)->view.adapter;
  std::string folder = stgdest_text(adapter, attr::gpath_path);
  int32_t kind = stgdest_int(adapter, attr::gpath_kind);
  // The graphics path wins unless it is blank, and then the general path is used. Folder and kind
  // are replaced together because stgview_image_location needs the kind that belongs to the
  // folder.
  if (trimmed(folder).empty()) {
    folder = stgdest_text(adapter, attr::path_path);
    kind = stgdest_int(adapter, attr::path_kind);
  }
  return stgview_image_location(folder, kind);
}

void stgdest_not_drawn(Object* self, const std::string& image) {
  std::string name = stgdest_output_name(self);
  if (name.empty()) name = "graph";
  host_log_warning("The graph of the output " + name + " is left out: its image " + image + " could not be made.");
}

bool stgdest_take_map(const std::string& path, std::string* text) {
  if (!exists(path)) {
    xpmlog(kMessages, kNoMapFile, {path});
    return false;
  }
  *text = read_file(path);
  return true;
}

namespace {

// The file the renderer left: the type asked for, else the PNG it writes
// for a type it cannot write.
bool written(const std::string& base_path, const std::string& type, DrawnImage* image) {
  // The asked type is tried first, so a PNG is taken only when the asked file is missing or empty.
  // Type "TIFF" with base "/tmp/a" looks for "/tmp/a.tiff", then "/tmp/a.png". A "grf" file found
  // in test mode is reported as type "PNG", while its path keeps the extension.
  for (const std::string& ext : {lower_case(type), std::string(kWrittenInstead)}) {
    if (!drawn(base_path + "." + ext)) continue;
    image->path = base_path + "." + ext;
    image->type = ext == std::string(kTestType) ? upper_case(kWrittenInstead) : upper_case(ext);
    return true;
  }
  return false;
}
}  // namespace

Status stgdest_draw(Object* self, const DrawRequest& r, DrawnImage* image) {
  StgViewState* st = stgview_state(self);
  if (!st) return st::out_of_memory;
  stgdest_size(self, &image->width, &image->height);
  std::string map_path, map_ref;
  // The map file is reserved before the renderer exists, so a failure here can return with nothing
  // to delete.
  Status s = r.map ? stgview_make_temp(self, "map", &map_path, &map_ref) : 0;
  if (failed(s)) return s;
  Object* renderer = nullptr;
  const AttributeItem with[] = {item_i32(attr::image_render_kind, stgrender::static_image),
                                item_i32(attr::image_pixel_width, image->width),
                                item_i32(attr::image_pixel_height, image->height)};
  s = host_new_inst("yol", "StatGraphImage", &renderer, nullptr, 3, with);
  if (failed(s)) return s;
  // In test mode only the search for the finished file uses "grf"; the renderer is still sent the
  // type from the request, along with the test flag.
  const std::string type = r.test ? std::string(kTestType) : r.type;
  std::vector<AttributeItem> items = {
      item_text(attr::graph_name, st->view_file_path), item_text(attr::graph_data_file, st->data_file_path),
      item_i32(attr::graph_number, r.test),           item_text(attr::image_type_text, r.type),
      item_text(attr::image_base_path, r.base_path),  item_i32(attr::max_observations, st->row_count),
      item_i32(attr::image_dpi, r.dpi),               item_i32(attr::engine_utf8, r.utf8)};
  if (r.map) items.push_back(item_text(attr::image_map_path, map_path));
  stgview_timestamp(stgdest_session(self), "Begin stgimg.render");
  s = send(renderer, sel::render, std::span<AttributeItem>(items));
  stgview_timestamp(stgdest_session(self), "End stgimg.render");
  const Status deleted = host_delete(renderer);
  // The renderer has already been deleted whether or not rendering worked. A rendering failure is
  // reported ahead of a failing delete.
  if (failed(s) || failed(s = deleted)) return s;
  if (!written(r.base_path, type, image)) return st::make(0x80122257u);
  const std::string ext = image->path.substr(image->path.rfind('.'));
  image->file_name = image->base + ext;
  // A missing map file does not fail the drawing: the picture is still returned, with map false
  // and no map text.
  image->map = r.map && stgdest_take_map(map_path, &image->map_text);
  return 0;
}

Status stgdest_reference(Object* self, const std::string& file_name, std::string* reference) {
  Object* adapter = stgview_data(self)->view.adapter;
  AttributeItem ask[] = {item_of(0, ty::text), item_i32(attr::lookup_id, 0), item_i32(attr::use_graphics_path, 1),
                         item_text(attr::file_path, file_name)};
  const Status s = adapter ? send(adapter, sel::full_href, std::span(ask)) : st::no_method;
  // An adapter that does not answer this method, or no adapter at all, is normal: the plain file
  // name then serves as the reference. An empty answer is treated the same way below, while any
  // other failure goes back to the caller.
  if (status_is(s, st::no_method)) {
    *reference = file_name;
    return 0;
  }
  if (failed(s)) return s;
  *reference = std::string(ask[0].text_view());
  if (reference->empty()) *reference = file_name;
  return 0;
}

Status stgdest_embed_setup(Object* self, const ClassRecord* context, DestView* v, int32_t selector, int32_t count,
                           AttributeItem* items) {
  stgdest_static_only(v);
  Status s = stgdest_files(self, "MRK", true, "statgraph");
  // Set only when both files were made. stgdest_embed_process draws, and stgdest_embed_delete
  // flushes, only when this flag is true.
  if (!failed(s)) v->static_files = true;
  return failed(s) ? s : stgdest_parent(self, context, selector, count, items);
}

Status stgdest_embed(Object* self, DestView* v, const EmbedRule& rule) {
  StgViewState* st = stgview_state(self);
  if (!st) return st::out_of_memory;
  DrawnImage image;
  DrawRequest r;
  r.type = upper_case(v->image_type);
  r.dpi = rule.dpi;
  std::string path, ref;
  // A picture read later gets just a name, not a file owned by the view, because it must outlast
  // the view. Otherwise the file is reserved through the view.
  Status s = rule.read_later ? stgview_temp_name(lower_case(r.type), &path, &ref)
                             : stgview_make_temp(self, lower_case(r.type), &path, &ref);
  if (failed(s)) return s;
  if (rule.read_later) xxrdasg(ref.data());
  // The renderer takes a path without extension and written() adds one back. "/tmp/x1.png" gives
  // "/tmp/x1" here and "x1" as the base below; a path without a slash is used whole, since npos
  // plus 1 is 0.
  r.base_path = path.substr(0, path.rfind('.'));
  image.base = r.base_path.substr(r.base_path.rfind('/') + 1);
  s = stgdest_draw(self, r, &image);
  // A file written in another type than asked is the view's too.
  if (!rule.read_later && !image.path.empty() && image.path != path) st->temp_files.push_back(image.path);
  // Drops the reserved name when nothing usable was written under it, as when "x1.tiff" was asked
  // for and "x1.png" came back.
  if (failed(s) || image.path != path) std::remove(path.c_str());
  if (failed(s)) {
    if (rule.read_later && !image.path.empty()) std::remove(image.path.c_str());
    stgdest_not_drawn(self, path);
    // A failed drawing costs only the picture: the warning is logged and success returned, so the
    // caller carries on.
    return 0;
  }
  std::vector<AttributeItem> items = {item_text(0, image.path), item_text(attr::name, image.path),
                                      item_text(attr::kind, image.type)};
  // The document gets the two scale values only under this rule; otherwise the items are left out,
  // not sent as zero.
  if (rule.scaled) items.insert(items.end(), {item_i32(attr::layout_x, kHalf), item_i32(attr::layout_y, kHalf)});
  return send(v->document, sel::image, std::span(items));
}

Status stgdest_embed_process(Object* self, const ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, const EmbedRule& rule) {
  DestView* v = stgdest_state(self, context);
  if (!v || v->no_graph) return 0;
  // The parent runs first because it writes the description that the renderer reads. Deliveries
  // before the end only add to it, and the picture is drawn once the end flag arrives.
  const Status s = stgdest_parent(self, context, selector, count, items);
  if (failed(s) || !stgdest_end_of_rows(count, items) || !v->static_files) return s;
  return stgdest_embed(self, v, rule);
}

Status stgdest_embed_delete(Object* self, const ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items) {
  // Reads the pointer directly, since stgdest_state would make a new state just to delete it.
  DestView* v = data_of<DestGraphViewData>(self, context)->dest;
  const Status flushed = v && v->document && v->static_files ? send(v->document, sel::flush_buf) : 0;
  if (failed(flushed)) xprrlog(0, flushed);
  // Must come after the flush, which reads the document from this state, and before the parent's
  // delete, which frees the rest of the view's data.
  stgdest_free(self, context);
  const Status s = stgdest_parent(self, context, selector, count, items);
  return failed(flushed) ? flushed : s;
}
