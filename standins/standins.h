// Stand-ins for classes of subsystems that do not exist yet: the report
// model (packages REPORT and "Template"."Report"), the GENDOC
// report views over the main module's root view, and TEST.XOBTEST. They sit
// above the modules their classes derive from and link only the host; the
// library adds its classes and routes to the catalog when it is loaded
// (host/classes/class_installers.h), as the in-process module "standins".
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/classes/classes.h"

// TEST.XOBTEST: the plain parent of the test classes of modules.
Status xobtest_setup(ClassRequest* request);

// Every (package, class) the stand-ins answer that needs no other module
// (the quiet views derive from the root view of quvoda).
std::vector<std::pair<std::string, std::string>> standins_classes();
