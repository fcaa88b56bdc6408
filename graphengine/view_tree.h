// The view of a graph description as a small tree: the style scheme and the
// graph definition (a few dozen elements; the rows are streamed, never kept).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphengine/engine_log.h"

namespace graph_engine {

struct ViewNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::unique_ptr<ViewNode>> children;
  long line = 0;

  // The attribute's value, or `fallback` when the element has none.
  std::string_view attr(std::string_view key, std::string_view fallback = {}) const;
  bool has(std::string_view key) const;
  // The first child of that name, or null.
  const ViewNode* child(std::string_view child_name) const;
};

struct View {
  std::unique_ptr<ViewNode> scheme;  // StatGraphScheme, null when none
  std::unique_ptr<ViewNode> graph;   // StatGraph, null when none
};

// Reads the view part of a file (the whole file when it is a view file, the
// StatGraphXMLView part of a one-document file). A description that is not
// well-formed, or an element the engine does not know, is one fault line;
// what was read before it is kept. False when the file cannot be opened.
bool read_view(const std::string& path, bool utf8, EngineLog& log, View* out);

// The encoding a file without a declaration is read in.
const char* input_encoding(bool utf8);

}  // namespace graph_engine
