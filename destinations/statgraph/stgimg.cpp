// YOL.STATGRAPHIMAGE, the graph image renderer: runs the graph engine on a
// graph description's data and view files and leaves the image the view
// names. The engine writes "JPG" and "BMP" asked for exactly, and SVG, straight
// to the image; every other type is drawn as a PNG into a temporary file that
// the host image library converts into the image, and the temporary file
// never stays. A graph that was not drawn answers a failure, so no view
// refers to an image that is not there.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/include/graph_bridge.h"
#include "destinations/statgraph/stgimg.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/stores/filerefs.h"
#include "host/graphics/image_module.h"
#include "host/graphics/image_writers.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_object.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kOldStaticKind = 7201;
constexpr int32_t kMessageOldKind = 533;
constexpr int32_t kNumberWidth = 7;
constexpr Status kNotDrawn = st::make(0x80122257u);
constexpr char kTestType[] = "grf";
constexpr int32_t kTypeNotWritten = 605;
constexpr double kGrayRampSteps = 256.0;

// The texts of the stored attributes, released by `delete`.
struct ImageTexts {
  std::string type, path, view;
};

struct StgImageData {
  YolData yol;
  int32_t kind;    // 7203 static image; 0 inert
  int32_t width;
  int32_t height;
  int32_t test;
  ImageTexts* texts;
};

ClassRecord* g_class = nullptr;

// The text of an item given as a counted text or a string handle.
std::string item_string(const AttributeItem& it) {
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type == ty::handle) {
    const char* text = nullptr;
    int32_t length = 0;
    if (!failed(yolv::yolgstr(nullptr, static_cast<StringHandle>(it.v.ptr), &text, &length)) && text && length > 0)
      return std::string(text, static_cast<size_t>(length));
  }
  return {};
}

// Every item of a call, following continuations (174); a later item of an id
// replaces an earlier one.
template <class Fn>
void scan_items(int32_t count, AttributeItem* items, const Fn& take, int depth = 0) {
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::continuation && it.type == ty::list && depth < 16)
      scan_items(it.v.counted.len, it.p.items, take, depth + 1);
    else
      take(it);
  }
}

Status image_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  int32_t kind = 0, width = 0, height = 0;
  if (count > 1)
    scan_items(count - 1, items + 1, [&](const AttributeItem& it) {
      if (it.id == attr::image_render_kind) kind = item_int(it);
      else if (it.id == attr::image_pixel_width) width = item_int(it);
      else if (it.id == attr::image_pixel_height) height = item_int(it);
    });
  const Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  auto* d = data_of<StgImageData>(items[0].v.obj, context);
  d->width = width;
  d->height = height;
  d->test = 0;
  d->texts = nullptr;
  if (kind == kOldStaticKind) {
    xpmlog(kMessages, kMessageOldKind);
    d->kind = stgrender::static_image;
    return 1;
  }
  d->kind = kind == stgrender::static_image ? kind : 0;
  return s;
}

Status image_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  {
    TraceGuard trace(self, context, sel::delete_);
    auto* d = data_of<StgImageData>(self, context);
    delete d->texts;
    d->texts = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

std::string* text_slot(ImageTexts* t, int32_t id) {
  switch (id) {
    case attr::image_type_text: return &t->type;
    case attr::image_base_path: return &t->path;
    case attr::graph_name: return &t->view;
    default: return nullptr;
  }
}

Status image_texts_access(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& it = items[0];
  auto* d = data_of<StgImageData>(self, g_class);
  if (!d->texts) d->texts = new (std::nothrow) ImageTexts;
  std::string* slot = d->texts ? text_slot(d->texts, it.id) : nullptr;
  if (!slot) return d->texts ? st::bad_item : st::out_of_memory;
  if (selector == sel::set_attrs) slot->assign(item_string(it));
  else it = item_text(it.id, *slot);
  it.status = 0;
  return 0;
}

// ---- render ----

RenderRequest read_request(int32_t count, AttributeItem* items) {
  RenderRequest r;
  scan_items(count, items, [&](const AttributeItem& it) {
    switch (it.id) {
      case attr::graph_name: r.view = item_string(it); break;
      case attr::graph_data_file: r.data = item_string(it); break;
      case attr::image_type_text: r.type = item_string(it); break;
      case attr::image_base_path: r.path = item_string(it); break;
      case attr::image_map_path: r.map = item_string(it); break;
      case attr::graph_number: r.test = item_int(it); break;
      case attr::image_dpi: r.dpi = item_int(it); break;
      case attr::max_observations: r.nobs = item_int(it); break;
      case attr::engine_utf8: r.utf8 = item_int(it); break;
      default: break;
    }
  });
  return r;
}

std::string number_text(int64_t v) {
  char field[kNumberWidth + 1] = {};
  wzclchr(v, field, kNumberWidth);
  return std::string(field, kNumberWidth);
}

Status not_drawn(const std::string& image, const std::string& why) {
  wrmksub({image, why});
  xprrlog(0, kNotDrawn);
  return kNotDrawn;
}

// The temporary file and its file reference: both go however render ends.
struct TempImage {
  std::string path, ref;
  ~TempImage() {
    if (!path.empty()) ::unlink(path.c_str());
    if (!ref.empty()) xxrdasg(ref.data());
  }
};

// The finished image takes the temporary file's place: renamed, or copied
// when the two lie on different file systems.
bool move_file(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
  bool ok = in && out;
  char block[65536];
  for (size_t n; ok && (n = std::fread(block, 1, sizeof block, in)) > 0;) ok = std::fwrite(block, 1, n, out) == n;
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) ok = false;
  if (!ok) std::remove(to.c_str());
  return ok;
}

bool is_type(std::string_view type, std::initializer_list<std::string_view> names) {
  const std::string upper = upper_case(type);
  for (std::string_view n : names)
    if (upper == n) return true;
  return false;
}

// One operation of the image library; a failure names it.
Status library_call(ImageLibrary* library, int32_t operation, ImageCall* call, std::string* failed_at) {
  const Status s = quvzimg(library, operation, call);
  if (failed(s)) *failed_at = "the image library's operation " + std::to_string(operation) + " failed";
  return s;
}

// The format the library is asked to write for a type: JFIF for JPEG.
std::string library_format(const std::string& type) {
  return is_type(type, {"JPEG", "JPG"}) ? std::string("JFIF") : type;
}

// Converts the engine's bitmap into the image through the image library: a
// new image made current, the bitmap read with its format detected, PS and
// EPSI turned into a 256-step grey ramp at 200 dots an inch, and the image
// written in the type asked for (JFIF for JPEG; PNG, under a PNG's name, for a
// type the library does not write). The first failing operation ends it;
// whatever it wrote of the image is gone.
Status convert(const RenderRequest& r, const std::string& bitmap, const std::string& image, std::string* why) {
  ImageLibrary library;
  ImageCall made;
  made.keyword = "NEW_IID";
  Status s = library_call(&library, imgop::new_image, &made, why);
  ImageCall current;
  current.image_id = made.image_id;
  if (!failed(s)) s = library_call(&library, imgop::prepare, &current, why);
  ImageCall read;
  read.source = bitmap;
  read.options = "FORMAT=AUTODET";
  if (!failed(s)) s = library_call(&library, imgop::read, &read, why);
  const std::string format = library_format(r.type);
  const bool page = is_type(r.type, {"PS", "EPSI"});
  ImageCall ramp;
  ramp.keyword = "GRAYRAMP";
  ramp.value = kGrayRampSteps;
  if (!failed(s) && page) s = library_call(&library, imgop::set_value, &ramp, why);
  if (!failed(s) && page) s = library_call(&library, imgop::gray, &ramp, why);
  ImageCall write;
  write.source = image;
  write.options = "FORMAT=" + (host_image_writes(format) ? format : std::string("PNG")) + (page ? " DPI=200" : "");
  if (!failed(s)) s = library_call(&library, imgop::write, &write, why);
  if (failed(s)) std::remove(image.c_str());
  return s;
}

// Who writes the image: the engine itself for "JPG" and "BMP" asked for
// exactly and for SVG (vectors, which no bitmap becomes), else the library.
bool engine_writes(const RenderRequest& r) {
  return r.type == "JPG" || r.type == "BMP" || is_type(r.type, {"SVG"});
}

}  // namespace

std::vector<std::string> stgimg_arguments(const RenderRequest& r, int32_t width, int32_t height,
                                          const std::string& image, bool timing) {
  std::vector<std::string> argv = {r.data, r.view, image, number_text(width), number_text(height), number_text(r.nobs)};
  if (!r.map.empty()) argv.insert(argv.end(), {"-mapfile", r.map});
  if (timing) argv.emplace_back("-timing");
  if (r.dpi != 0) {
    char digits[12];
    argv.insert(argv.end(), {"-dpi", std::string(digits, static_cast<size_t>(wzcichr(r.dpi, digits)))});
  }
  if (r.utf8 != 0) argv.emplace_back("-utf8");
  return argv;
}

namespace {

int32_t run_engine(const std::vector<std::string>& args, const SessionControlBlock* session) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  stgview_timestamp(session, "Begin jnigrh.jcall");
  const int32_t code = jcall(kGraphEngineClass, argv.data(), size32(argv.size()));
  stgview_timestamp(session, "End jnigrh.jcall");
  return code;
}

Status image_render(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::render);
  auto* d = data_of<StgImageData>(self, context);
  if (d->kind == 0) return 0;
  const RenderRequest r = read_request(count, items);
  if (r.view.empty() || r.data.empty() || r.type.empty() || r.path.empty())
    return not_drawn(r.path, "the view file, data file, image type or image path is missing");
  const SessionControlBlock* session = d->yol.session;
  // A type nothing here writes is said and written as PNG, under a PNG's
  // name: the views hand on the type of the file that is there.
  const bool known = engine_writes(r) || host_image_writes(library_format(r.type));
  if (!known) xpmlog(kMessages, kTypeNotWritten, {r.type});
  const std::string image =
      r.path + "." + (r.test != 0 ? std::string(kTestType) : known ? lower_case(r.type) : std::string("png"));
  // Straight to the image, unless the test switch renames it: the engine
  // knows the type by the name's ending, so SVG then goes through a
  // temporary file of its own type, and JPG and BMP through the library.
  const bool svg = is_type(r.type, {"SVG"});
  const bool direct = engine_writes(r) && r.test == 0;
  TempImage temp;
  std::string target = image;
  if (!direct) {
    const Status s = stgview_temp_name(svg ? "svg" : "png", &temp.path, &temp.ref);
    if (failed(s)) return s;
    target = temp.path;
  }
  const bool timing = session && session->graph_options.timer;
  const int32_t code = run_engine(stgimg_arguments(r, d->width, d->height, target, timing), session);
  if (code != 0 && code != kEngineDrewWithFaults) return not_drawn(image, "the graph engine failed");
  if (direct) return 0;
  if (svg) {
    if (!move_file(temp.path, image)) return not_drawn(image, std::strerror(errno));
    temp.path.clear();  // it is the image now
    return 0;
  }
  std::string why;
  const Status s = convert(r, temp.path, image, &why);
  if (failed(s)) not_drawn(image, why);
  return s;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::image_render_kind, static_cast<int32_t>(offsetof(StgImageData, kind)), attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::image_pixel_width, static_cast<int32_t>(offsetof(StgImageData, width)), attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::image_pixel_height, static_cast<int32_t>(offsetof(StgImageData, height)), attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::graph_number, static_cast<int32_t>(offsetof(StgImageData, test)), attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::image_type_text, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::image_base_path, -1, attraccess::read_write, ty::text, 0, 0, 0},
    {attr::graph_name, -1, attraccess::read_write, ty::text, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::new_, image_new, Bind::class_method},
    {sel::delete_, image_delete, Bind::instance},
    {sel::render, image_render, Bind::instance},
    {attr::image_type_text, image_texts_access, Bind::accessor},
    {attr::image_base_path, image_texts_access, Bind::accessor},
    {attr::graph_name, image_texts_access, Bind::accessor},
};
}  // namespace

Status stgimg(ClassRequest* request) {
  const Status s = setup_class(request,
                               {"YOL", "STATGRAPHIMAGE", "YOL.YOL", kStatGraphModules, kAttributes,
                                static_cast<int32_t>(sizeof(StgImageData))},
                               kMethods);
  if (!failed(s)) g_class = request->result;
  return s;
}
