// The engine's entry: reads the arguments and the view, reads the data once
// (gathering what the axes and legends must show while keeping the rows in a
// spool), draws the marks from the spool and writes the image, the map and
// the layout record.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "graphengine/data_stream.h"
#include "graphengine/engine_args.h"
#include "graphengine/engine_log.h"
#include "graphengine/image_file.h"
#include "graphengine/include/graph_engine.h"
#include "graphengine/row_spool.h"
#include "graphengine/scene.h"
#include "graphengine/view_tree.h"

namespace graph_engine {
namespace {
constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
constexpr double kScreenDpi = 96;
constexpr int32_t kMostPixels = 16384;

int32_t size_option(const ViewNode* graph, std::string_view key, int32_t given, int32_t fallback) {
  if (given > 0) return given;
  if (graph) {
    const long v = std::strtol(std::string(graph->attr(key)).c_str(), nullptr, 10);
    if (v > 0 && v <= kMostPixels) return static_cast<int32_t>(v);
  }
  return fallback;
}

// The face every text of a drawing starts from. Each drawing makes its own
// and lets it go with its canvas: a face kept for the process, by a copy of
// the engine inside a module the host loads, outlived the program's own
// reset of cairo's static data, which then asserted at exit.
cairo_font_face_t* engine_font() {
  return cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

struct Cairo {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_face_t* face = nullptr;
  ~Cairo() { close(); }
  void close() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (face) cairo_font_face_destroy(face);
    cr = nullptr;
    surface = nullptr;
    face = nullptr;
  }
  // A vector canvas writes its file as it draws: a graph that failed leaves none.
  void discard(const std::string& path) {
    const bool written = surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                         cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE;
    close();
    if (written) std::remove(path.c_str());
  }
};

class Run {
 public:
  Run(const EngineArgs& args, EngineLog& log) : a_(args), log_(log), data_(args.data_path, args.utf8, log) {}

  int32_t go() {
    log_.stamp("Begin graph engine");
    if (!read_view(a_.view_path, a_.utf8, log_, &view_)) {
      log_.failure("the view file " + a_.view_path + " cannot be read");
      return kFailed;
    }
    if (!view_.graph) log_.fault(a_.view_path, "StatGraph", 0, "there is no graph definition; an empty picture is drawn");
    style_ = std::make_unique<StyleScheme>(view_.scheme.get());
    if (!first_pass()) return kFailed;
    if (!open_canvas() || !draw()) {
      c_.discard(a_.image_path);
      return kFailed;
    }
    log_.stamp("End graph engine");
    return log_.had_fault() ? kDescriptionFault : kDrawn;
  }

 private:
  void make_scene() {
    if (scene_) return;
    static const ViewNode empty{};
    scene_ = std::make_unique<Scene>(view_.graph ? *view_.graph : empty, variables_, *style_, log_, a_.view_path);
  }

  bool first_pass() {
    const bool report = a_.data_path != a_.view_path;  // one file: its faults were told by the view's read
    const bool opened = data_.pass(
        &variables_,
        [this](const Row& row) {
          make_scene();
          scene_->gather(row);
          spool_.add(row);
          ++rows_;
        },
        report);
    if (!opened) {
      log_.failure("the data file " + a_.data_path + " cannot be read");
      return false;
    }
    make_scene();
    return true;
  }

  bool open_canvas() {
    const double scale = a_.dpi > 0 ? a_.dpi / kScreenDpi : 1.0;
    const int32_t w = size_option(view_.graph.get(), "width", a_.width, kDefaultWidth);
    const int32_t h = size_option(view_.graph.get(), "height", a_.height, kDefaultHeight);
    const int32_t pw = static_cast<int32_t>(std::lround(w * scale)), ph = static_cast<int32_t>(std::lround(h * scale));
    if (pw < 1 || ph < 1 || pw > kMostPixels || ph > kMostPixels) {
      log_.failure("the image size " + std::to_string(pw) + " by " + std::to_string(ph) + " is not one the engine draws");
      return false;
    }
    c_.surface = open_canvas_for(a_.image_path, pw, ph);
    c_.cr = cairo_create(c_.surface);
    if (cairo_status(c_.cr) != CAIRO_STATUS_SUCCESS) {
      log_.failure("no canvas for the image " + a_.image_path + " of " + std::to_string(pw) + " by " + std::to_string(ph) +
                   ": " + cairo_status_to_string(cairo_status(c_.cr)));
      return false;
    }
    measure_text_as_pixels(c_.cr);
    const std::string_view aa = view_.graph ? view_.graph->attr("antialias") : std::string_view();
    if (aa == "false" || aa == "Test") {
      cairo_set_antialias(c_.cr, CAIRO_ANTIALIAS_NONE);
      cairo_font_options_t* fo = cairo_font_options_create();
      cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
      cairo_set_font_options(c_.cr, fo);
      cairo_font_options_destroy(fo);
    }
    if (!c_.face) c_.face = engine_font();
    cairo_set_font_face(c_.cr, c_.face);
    const Rgb bg = style_->background();
    cairo_set_source_rgb(c_.cr, bg.r, bg.g, bg.b);
    cairo_paint(c_.cr);
    scene_->layout(c_.cr, pw, ph, scale);
    width_ = pw;
    height_ = ph;
    return true;
  }

  bool draw() {
    LayoutRecord record;
    if (!a_.layout_path.empty() && !record.open(a_.layout_path)) {
      log_.failure("the layout file " + a_.layout_path + " cannot be written");
      return false;
    }
    ImageMap map(width_, height_);
    if (!a_.map_path.empty() && !map.open(a_.map_path)) {
      log_.failure("the image map " + a_.map_path + " cannot be written");
      return false;
    }
    scene_->draw_frame(c_.cr, a_.layout_path.empty() ? nullptr : &record);
    log_.stamp("Begin drawing the data");
    scene_->begin(c_.cr, map.active() ? &map : nullptr);
    const DataStream::RowFn draw_row = [this](const Row& row) { scene_->draw(row); };
    if (spool_.usable()) {
      if (!spool_.replay(variables_.size(), draw_row)) {
        log_.failure("the rows kept for drawing could not be read back");
        return false;
      }
    } else {
      std::vector<Variable> again;  // no room to keep the rows: the description is read again
      data_.pass(&again, draw_row, false);
    }
    scene_->end();
    std::string error;
    if (!write_image(c_.surface, a_.image_path, a_.dpi > 0 ? a_.dpi : static_cast<int32_t>(kScreenDpi), &error)) {
      log_.failure(error);
      return false;
    }
    if (!map.close() || !record.close()) {
      log_.failure("the image map or layout file could not be written whole");
      return false;
    }
    return true;
  }

  const EngineArgs& a_;
  EngineLog& log_;
  DataStream data_;
  View view_;
  std::unique_ptr<StyleScheme> style_;
  std::vector<Variable> variables_;
  RowSpool spool_;  // the rows of the first pass, for the drawing pass
  std::unique_ptr<Scene> scene_;
  Cairo c_;
  int64_t rows_ = 0;
  int32_t width_ = 0, height_ = 0;
};
}  // namespace

int32_t run(int32_t argc, const char* const* argv, const LogSink& sink) {
  EngineArgs args;
  std::string error;
  if (!parse_args(argc, argv, &args, &error)) {
    EngineLog(sink, false).failure(error);
    return kFailed;
  }
  EngineLog log(sink, args.timing);
  return Run(args, log).go();
}

}  // namespace graph_engine
