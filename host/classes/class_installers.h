// The class catalog's installers. A library of classes hands the catalog one
// routine that registers its in-process module and the routes of its
// packages; the catalog runs every routine it was given, in order, whenever
// it is filled (at its first use and again after host_classes_reset). The
// catalog thus names no library's classes: each library adds its own
// installer when it is loaded.
#pragma once
#include <string_view>

struct ClassRequest;

using ClassInstaller = void (*)();

void host_add_class_installer(ClassInstaller install);

// Adds an installer when the library that defines it is loaded:
//   namespace { const ClassInstallerAtLoad kInstaller{my_install}; }
struct ClassInstallerAtLoad {
  explicit ClassInstallerAtLoad(ClassInstaller install) { host_add_class_installer(install); }
};

// Whether the request names class `cls` of `package`, letter case aside: the
// match of an installed library's class lookup.
bool class_request_is(const ClassRequest* request, std::string_view package, std::string_view cls);
