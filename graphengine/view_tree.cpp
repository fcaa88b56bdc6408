/*
 * Builds the view tree from expat's start and end events. read_view hands the parser a ViewReader
 * as user data, and the two static callbacks forward each event to it. Nothing is kept until a
 * scheme or graph element opens; from then on each accepted element becomes a child of the
 * innermost open one, until that root closes and the reader waits for the next.
 */
#include "graphengine/view_tree.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphengine/xml_file.h"

namespace graph_engine {

// The result views the node's own string, or the caller's fallback, so it lives no longer than
// either. An attribute present but empty gives the empty text, not the fallback.
std::string_view ViewNode::attr(std::string_view key, std::string_view fallback) const {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return fallback;
}

bool ViewNode::has(std::string_view key) const {
  return std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == key; });
}

const ViewNode* ViewNode::child(std::string_view child_name) const {
  for (const auto& c : children)
    if (c->name == child_name) return c.get();
  return nullptr;
}

// Both are encodings expat has built in, so no handler for unknown encodings is needed.
const char* input_encoding(bool utf8) { return utf8 ? "UTF-8" : "ISO-8859-1"; }

namespace {
// Elements of a graph definition the engine knows; a style scheme's children
// are taken as they come.
constexpr std::string_view kKnown[] = {
    "StatLayoutAbsolute", "StatLayoutGridded", "StatLayoutLattice", "StatLayoutOverlay", "StatLayoutCell",
    "StatLayoutCellHeader", "StatLayoutColumnHeader", "StatLayoutColumn2Header", "StatLayoutRowHeader",
    "StatLayoutRow2Header", "StatLayoutSidebar", "StatLayoutRowAxis", "StatLayoutColumnAxis", "StatLayoutRow2Axis",
    "StatLayoutColumn2Axis", "StatLayoutOverlay3D", "StatLayoutPrototype", "StatLayoutDataLattice",
    "StatLayoutDataPanel", "StatBand", "StatBar", "StatBVHistogram", "StatBox", "StatContour", "StatEllipse",
    "StatHistogram", "StatLineParm", "StatNeedle", "StatFringe", "StatSeries", "StatScatter", "StatStep",
    "StatSurface", "StatVector", "StatAxis", "StatDiscreteLegend", "StatGradientLegend", "StatConcatEntry",
    "StatFootnote", "StatEntryLabel", "StatRepeatEntry", "StatEntryString", "StatEntrySymbols", "StatETerm",
    "StatTitle", "StatEntryValues", "StatEntry", "StatErrorBar", "StatXErrorBar", "StatYErrorBar"};

bool known(std::string_view name) { return std::find(std::begin(kKnown), std::end(kKnown), name) != std::end(kKnown); }

// The tree owns the nodes through unique_ptr; `open` only borrows them. An empty `open` means the
// parse is outside the kept part.
struct ViewReader {
  View* out;
  EngineLog* log;
  const std::string* path;
  XML_Parser parser = nullptr;
  std::vector<ViewNode*> open;  // the path of elements being read in the kept part
  int skip_depth = 0;           // >0 inside an element not kept
  bool in_scheme = false;
  bool unknown_reported = false;

  void start(const char* name, const char** atts) {
    const std::string_view n = name;
    if (open.empty()) {
      if (n == "StatGraphScheme" || n == "StatGraph") {
        auto node = make(name, atts);
        in_scheme = n == "StatGraphScheme";
        open.push_back(node.get());
        (in_scheme ? out->scheme : out->graph) = std::move(node);
      }
      return;
    }
    if (skip_depth > 0) {
      // Children of a skipped element are counted, not looked up: an unknown element holding one
      // child goes 1, 2, 1, 0, and its next sibling is read normally.
      ++skip_depth;
      return;
    }
    if (!in_scheme && !known(n)) {
      if (!unknown_reported)
        log->fault(*path, n, XML_GetCurrentLineNumber(parser), "the element is not one the engine draws; it is left out");
      // One fault per read, however many unknown elements follow; the later ones are still
      // skipped.
      unknown_reported = true;
      skip_depth = 1;
      return;
    }
    auto node = make(name, atts);
    ViewNode* raw = node.get();
    // The raw pointer taken above stays valid: the move, and later growth of `children`, shift the
    // unique_ptr but not the node.
    open.back()->children.push_back(std::move(node));
    open.push_back(raw);
  }

  void end() {
    // A skipped element was never pushed, so its end must not pop its parent.
    if (skip_depth > 0) {
      --skip_depth;
      return;
    }
    if (!open.empty()) open.pop_back();
  }

  std::unique_ptr<ViewNode> make(const char* name, const char** atts) {
    auto node = std::make_unique<ViewNode>();
    node->name = name;
    node->line = XML_GetCurrentLineNumber(parser);
    // expat passes name, value, name, value, null, hence the step of two. The strings are copied
    // because they last only for the callback.
    for (int i = 0; atts[i]; i += 2) node->attributes.emplace_back(atts[i], atts[i + 1]);
    return node;
  }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  static_cast<ViewReader*>(data)->start(name, atts);
}
void XMLCALL on_end(void* data, const XML_Char*) { static_cast<ViewReader*>(data)->end(); }
}  // namespace

bool read_view(const std::string& path, bool utf8, EngineLog& log, View* out) {
  ViewReader reader{out, &log, &path};
  XmlFile file(path, utf8);
  if (!file.ok()) return false;
  reader.parser = file.parser();
  XML_SetUserData(file.parser(), &reader);
  XML_SetElementHandler(file.parser(), on_start, on_end);
  // The result is not passed on: parse logs its own fault, and the nodes built so far stay in
  // `out`.
  file.parse(log);
  return true;
}

}  // namespace graph_engine
