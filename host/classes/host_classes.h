// The classes the host itself provides, and their set-ups.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/classes/classes.h"

Status base_object_setup(ClassRequest* request);
Status class_factory_setup(ClassRequest* request);
Status associative_array_setup(ClassRequest* request);  // COLLECTION.ASSOCIATIVEARRAY
// Registers the host's own module and the default routes of the catalog.
void host_install_default_classes();
// Every (package, class) of the host's own module.
std::vector<std::pair<std::string, std::string>> host_own_classes();
// Every selector bound to a method routine in the classes built
// since the last reset, each once.
std::vector<int32_t> host_bound_selectors();
// The attribute ids some class answers through an accessor of its own.
std::vector<int32_t> host_bound_accessors();
