// The one way a measured class is made: over its parent by name, sized as
// the parent plus the level's own data, recorded under the module's name.
#include <cctype>
#include <string>

#include "destinations/measured/classes.h"

Status meas_over_as(ClassRequest* request, const char* own_name, const char* parent_package, const char* name,
                    std::span<const Method> methods, int64_t flags, size_t extra, int32_t* offset) {
  static const char* const kModules[] = {"QUVMEAS "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class(parent_package, name, &parent);
  if (failed(s)) return s;
  const int32_t at = (parent->layout->instance_size + 7) & ~7;
  if (offset) *offset = at;
  const int32_t size = extra ? at + static_cast<int32_t>(extra) : parent->layout->instance_size;
  std::string parent_name = std::string(parent_package) + "." + name;
  for (char& c : parent_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return setup_class(request, {"MEASURED", own_name, parent_name.c_str(), kModules, {}, size, flags}, methods);
}

Status meas_over(ClassRequest* request, const char* parent_package, const char* name, std::span<const Method> methods,
                 int64_t flags, size_t extra, int32_t* offset) {
  return meas_over_as(request, name, parent_package, name, methods, flags, extra, offset);
}
