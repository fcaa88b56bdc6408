// Runs the graph engine on small descriptions and reads back what it wrote:
// the picture (through libpng), the image map and the layout record, so the
// tests check a picture by its properties.
#pragma once
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "graphengine/include/graph_engine.h"
#include "support/consumers.h"

#include "host/core/narrowing.h"

namespace engine_test {

// The pixels of a decoded PNG as packed 8-bit RGB, rows from the top with no padding. The size is
// set only once the whole read succeeds, so a fresh Picture whose read fails stays 0 by 0 and both
// drawn tests answer false for it.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool read(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: width *
    // height * 3 bytes here. The row stride of 0 passed below asks for tightly packed rows, which
    // at() relies on.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
  }
  uint32_t at(int x, int y) const {
    // The caller keeps x and y inside the picture, as nothing is checked here. In a picture 640
    // wide, (2, 1) starts at byte (640 + 2) * 3 = 1926, and the result reads 0xRRGGBB.
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
  }
  // Whether a pixel within `reach` of (x, y), rounded, is other than the background.
  bool drawn_near(double x, double y, int reach, uint32_t background) const {
    for (int j = -reach; j <= reach; ++j)
      for (int i = -reach; i <= reach; ++i) {
        // The centre is rounded before the offset is added, so x = 10.5 with reach 2 looks at
        // columns 9 to 13. The area is a square, and its points outside the picture count as not
        // drawn.
        const int px = static_cast<int>(std::lround(x)) + i, py = static_cast<int>(std::lround(y)) + j;
        if (px >= 0 && py >= 0 && px < width && py < height && at(px, py) != background) return true;
      }
    return false;
  }
  // Whether any pixel of the box other than the background is drawn.
  bool drawn_in(double x, double y, double w, double h, uint32_t background) const {
    // The box's edges are left out so that its own outline does not count as content: y = 10 and h
    // = 20 scan rows 12 to 28. A whole-pixel box 3 or less wide or high has nothing left to scan
    // and gives false.
    for (int j = static_cast<int>(y) + 2; j < static_cast<int>(y + h) - 1; ++j)
      for (int i = static_cast<int>(x) + 2; i < static_cast<int>(x + w) - 1; ++i)
        if (i >= 0 && j >= 0 && i < width && j < height && at(i, j) != background) return true;
    return false;
  }
};

// One area of the image map. A rect has two corners, so its centre is their mean: 10,20,31,40
// gives (20.5, 30). Any other shape answers with its first coordinate pair, which is the centre of
// a circle but only the first vertex of a polygon.
struct Area {
  std::string shape;
  std::vector<int> coords;
  std::string title;
  double cx() const { return shape == "rect" ? (coords[0] + coords[2]) / 2.0 : coords[0]; }
  double cy() const { return shape == "rect" ? (coords[1] + coords[3]) / 2.0 : coords[1]; }
};

// The layout record sorted by kind, each list in file order. swatches and swatch_labels run in
// parallel, as do headers and header_texts: the same index means the same record.
struct Layout {
  struct Box {
    double x, y, w, h;
  };
  struct Tick {
    char axis;
    double value, pixel;
  };
  struct Value {
    char axis;
    double pixel, width;
    std::string text;
  };
  struct Ramp {
    double x, y, w, h, low, high;
  };
  std::vector<Box> areas, walls, swatches;
  std::vector<Ramp> ramps;
  std::vector<std::string> swatch_labels;
  std::vector<Tick> ticks;
  std::vector<Value> values;         // each tick value drawn
  std::vector<std::string> labels;  // "X text", "Y text": each axis label drawn
  std::vector<Box> headers;          // a lattice's header and sidebar strips
  std::vector<std::string> header_texts;
};

// A file that cannot be opened reads as an empty string, so a run that wrote no map or layout
// shows up as empty lists.
inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on file before the
// engine opens it.
inline void spill(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The rows of a data section: variables "name:N" (numeric) or "name:S", and
// each row's values ("" or "." for a missing one).
inline std::string data_file(const std::vector<std::string>& variables, const std::vector<std::vector<std::string>>& rows) {
  std::string out = "<StatDataList>\n<StatGraphData id=\"Data0\" type=\"EmbeddedData\">\n<StatVariableList>\n";
  // "name:N" or "name:S", then ":label" when the label is not the name.
  for (const std::string& v : variables) {
    // For "amount:N:Total" the colons are at 6 and 8, giving the name "amount", the type "N" and
    // the label "Total". Without a second colon the type runs to the end. Names, labels and values
    // go into the XML unescaped, so they must already be valid there.
    const size_t colon = v.find(':'), second = v.find(':', colon + 1);
    const std::string name = v.substr(0, colon);
    const bool numeric = v.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1) == "N";
    const std::string label = second == std::string::npos ? name : v.substr(second + 1);
    out += "<StatVariable id=\"" + name + "\" name=\"" + name + "\" label=\"" + label + "\" type=\"" +
           (numeric ? "Numeric\" encoding=\"Text\"" : "String\"") + "/>\n";
  }
  out += "</StatVariableList>\n<StatEmbeddedData>\n";
  for (const auto& row : rows) {
    // Only "." gets the missing mark; an empty string becomes an empty V element.
    for (const std::string& v : row) out += v == "." ? "<V M=\".\"></V>" : "<V>" + v + "</V>";
    out += "\n";
  }
  return out + "</StatEmbeddedData>\n</StatGraphData>\n</StatDataList>\n";
}

// graph_attributes is joined directly to the tag name, so a non-empty value must begin with a
// space.
inline std::string view_file(const std::string& graph, const std::string& graph_attributes = "") {
  return "<StatDocument>\n<StatStyleScheme id=\"GraphScheme0\"><StatGraphScheme/></StatStyleScheme>\n"
         "<StatGraphView styleschemeid=\"GraphScheme0\">\n<StatGraph" +
         graph_attributes + ">\n" + graph + "\n</StatGraph>\n</StatGraphView>\n</StatDocument>\n";
}

// Owns a temporary directory for the inputs and outputs of its runs. Call draw or draw_files
// first; picture, areas and layout then read back the files of the latest run, whose fixed names
// each new run reuses.
class EngineRun {
 public:
  EngineRun() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/graphengine_testXXXXXX";
    dir_ = mkdtemp(pattern);
  }
  // Removes everything below the directory; an image drawn to a path outside it stays.
  ~EngineRun() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Draws the description; the image name's extension chooses the type.
  int32_t draw(const std::string& data, const std::string& view, std::vector<std::string> options = {},
               const std::string& image = "graph.png", const char* width = "    640", const char* height = "    480") {
    spill(path("data.xml"), data);
    spill(path("view.xml"), view);
    return draw_files(path("data.xml"), path("view.xml"), options, image, width, height);
  }

  // Takes the two description paths as they are, so files from elsewhere can be drawn without
  // being copied in.
  int32_t draw_files(const std::string& data, const std::string& view, std::vector<std::string> options,
                     const std::string& image = "graph.png", const char* width = "    640",
                     const char* height = "    480") {
    // A bare name goes into the run's directory, while one with a slash is used as a path of its
    // own.
    image_ = image.find('/') == std::string::npos ? path(image) : image;
    std::vector<std::string> args = {data, view, image_, width, height, "      3", "-mapfile", path("graph.map"),
                                     "-layout", path("graph.layout")};
    args.insert(args.end(), options.begin(), options.end());
    // These pointers refer to the strings in args, so args must be complete before this loop and
    // stay unchanged until the run returns.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    log.clear();
    // The lambda captures nothing and gets this object back through its context argument. Each
    // line is copied into log, which was cleared above and so holds one run only.
    const graph_engine::LogSink sink{[](void* c, const char* line) { static_cast<EngineRun*>(c)->log.push_back(line); },
                                     this};
    return graph_engine::run(size32(argv.size()), argv.data(), sink);
  }

  const std::string& image() const { return image_; }
  bool picture(Picture* p) const { return p->read(image_); }

  std::vector<Area> areas() const {
    std::vector<Area> out;
    const std::string map = slurp(path("graph.map"));
    // The attributes must come in this order, and coords may hold only digits and commas: an area
    // with a negative or fractional coordinate is not matched and is left out of the result.
    const std::regex area("<area shape=\"(\\w+)\" coords=\"([0-9,]+)\" title=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(map.begin(), map.end(), area); it != std::sregex_iterator(); ++it) {
      Area a{(*it)[1], {}, (*it)[3]};
      std::stringstream coords((*it)[2].str());
      for (std::string n; std::getline(coords, n, ',');) a.coords.push_back(std::stoi(n));
      out.push_back(a);
    }
    return out;
  }

  // Reads records that open with a kind word followed by blank-separated fields. A word that is no
  // known kind is passed over by itself, so the rest of its line is tried as kinds too.
  Layout layout() const {
    Layout out;
    std::istringstream in(slurp(path("graph.layout")));
    for (std::string kind; in >> kind;) {
      if (kind == "area") {
        Layout::Box b{};
        in >> b.x >> b.y >> b.w >> b.h;
        out.areas.push_back(b);
      } else if (kind == "wall") {
        Layout::Box b{};
        in >> b.x >> b.y >> b.w >> b.h;
        out.walls.push_back(b);
      } else if (kind == "tick") {
        Layout::Tick t{};
        in >> t.axis >> t.value >> t.pixel;
        out.ticks.push_back(t);
      } else if (kind == "header") {
        Layout::Box b{};
        std::string text;
        in >> b.x >> b.y >> b.w >> b.h;
        // Taking the rest of the line keeps blanks inside the text. After the numbers of "header 0
        // 0 90 20 Region A" it is " Region A", and the leading separator is dropped below; an
        // empty rest stays empty.
        std::getline(in, text);
        out.headers.push_back(b);
        out.header_texts.push_back(text.substr(text.empty() ? 0 : 1));
      } else if (kind == "label") {
        std::string label;
        std::getline(in, label);
        // The axis letter stays part of the string: "label X Weight" is stored as "X Weight".
        out.labels.push_back(label.substr(label.empty() ? 0 : 1));
      } else if (kind == "value") {
        Layout::Value v{};
        in >> v.axis >> v.pixel >> v.width;
        std::getline(in, v.text);
        v.text.erase(0, v.text.empty() ? 0 : 1);
        out.values.push_back(v);
      } else if (kind == "ramp") {
        Layout::Ramp r{};
        in >> r.x >> r.y >> r.w >> r.h >> r.low >> r.high;
        out.ramps.push_back(r);
      } else if (kind == "swatch") {
        Layout::Box b{};
        std::string label;
        in >> b.x >> b.y >> b.w >> b.h;
        std::getline(in, label);
        out.swatches.push_back(b);
        out.swatch_labels.push_back(label.substr(label.empty() ? 0 : 1));
      }
    }
    return out;
  }

  std::vector<std::string> log;

 private:
  std::string dir_;
  std::string image_;
};

// pngcheck's word on a PNG file: true when it accepts it.
inline bool png_accepted(const std::string& path) {
  // Stays false unless the run sets it. The path is put in single quotes for the shell, so it must
  // not contain one.
  bool ok = false;
  testing_support::run("pngcheck -q '" + path + "'", &ok);
  return ok;
}

}  // namespace engine_test
