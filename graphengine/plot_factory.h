// The plot a StatXxx element of the definition describes, of whichever kind.
#pragma once
#include <memory>

#include "graphengine/plot_base.h"

namespace graph_engine {

// Null when the element is no plot the engine draws, or (with one fault
// line) when it cannot be drawn.
std::unique_ptr<PlotBase> make_plot(const ViewNode& node, const std::vector<Variable>& variables, size_t style_index,
                                    const StyleScheme& style, EngineLog& log, const std::string& file);

}  // namespace graph_engine
