// The classes of packages MARKUP, LATEX and PMML that add nothing to their
// parents. A document makes its fonts, colours, environment manager and table
// parts by class name in its own package, so each must exist: a LaTeX
// document's table parts are the markup ones, and a model destination is a
// markup destination under its own package name.
#include <cctype>
#include <string>

#include "destinations/markup/classes.h"
#include "host/classes/methods.h"

namespace {
Status over_genio(ClassRequest* request, const char* name, const char* package = "MARKUP") {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("GENIO.") + name;
  return setup_class(request, {package, name, parent_name.c_str(), kModules, {}, parent->layout->instance_size},
                     std::span<const Method>{});
}

Status over_markup(ClassRequest* request, const char* name, const char* package = "LATEX") {
  static const char* const kModules[] = {"QUVXML  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("markup", name, &parent);
  if (failed(s)) return s;
  const std::string parent_name = std::string("MARKUP.") + name;
  return setup_class(request, {package, name, parent_name.c_str(), kModules, {}, parent->layout->instance_size},
                     std::span<const Method>{});
}
}  // namespace

Status mupfont(ClassRequest* request) { return over_genio(request, "FONT"); }
Status mupclr(ClassRequest* request) { return over_genio(request, "COLOR"); }
Status mupenvm(ClassRequest* request) { return over_genio(request, "ENV_MGR"); }
Status ltxfont(ClassRequest* request) { return over_genio(request, "FONT", "LATEX"); }
Status ltxclr(ClassRequest* request) { return over_genio(request, "COLOR", "LATEX"); }
Status ltxenvm(ClassRequest* request) { return over_genio(request, "ENV_MGR", "LATEX"); }
Status ltxtbl(ClassRequest* request) { return over_markup(request, "TABLE"); }
Status ltxtrow(ClassRequest* request) { return over_markup(request, "TROW"); }
Status ltxtcell(ClassRequest* request) { return over_markup(request, "TCELL"); }

// Every PMML class but the model view is the markup class of the same name.
Status pmmlcls(ClassRequest* request) {
  std::string name(request->class_name, static_cast<size_t>(request->class_length));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return over_markup(request, name.c_str(), "PMML");
}
