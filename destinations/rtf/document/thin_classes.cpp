// The classes of package RTF that add nothing yet to their text-output
// parents. A document makes its environments, fonts and colours by class
// name in its own package, so each must exist; the RTF font, colour and
// environment writers replace them.
#include <string>

#include "destinations/rtf/classes.h"
#include "host/classes/methods.h"

namespace {
Status over_parent(ClassRequest* request, const char* package, const char* parent_package, const char* name,
                   int64_t flags) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class(parent_package, name, &parent);
  if (failed(s)) return s;
  std::string parent_name = std::string(parent_package) + "." + name;
  for (char& c : parent_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return setup_class(request,
                     {package, name, parent_name.c_str(), kModules, {}, parent->layout->instance_size, flags},
                     std::span<const Method>{});
}
}  // namespace

Status rtf_thin_class(ClassRequest* request, const char* name) {
  return over_parent(request, "RTF", "genio", name, 0);
}

Status rtf_over_genio(ClassRequest* request, const char* name, std::span<const Method> methods, size_t extra,
                      int32_t* offset) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", name, &parent);
  if (failed(s)) return s;
  const int32_t at = (parent->layout->instance_size + 7) & ~7;
  if (offset) *offset = at;
  const int32_t size = extra ? at + static_cast<int32_t>(extra) : parent->layout->instance_size;
  const std::string parent_name = std::string("GENIO.") + name;
  return setup_class(request, {"RTF", name, parent_name.c_str(), kModules, {}, size}, methods);
}

Status rtf_plain_view(ClassRequest* request, const char* name) {
  return over_parent(request, "RTF", "gendoc", name, 3);
}

Status rtffont(ClassRequest* request) { return rtf_thin_class(request, "FONT"); }
Status rtfclr(ClassRequest* request) { return rtf_thin_class(request, "COLOR"); }
