// The classes the host itself provides, and their set-ups.
#pragma once
#include "host/classes.h"

Status base_object_setup(ClassRequest* request);
Status class_factory_setup(ClassRequest* request);
Status associative_array_setup(ClassRequest* request);  // COLLECTION.ASSOCIATIVEARRAY
// Registers the host's own module and the default routes of the catalog.
void host_install_default_classes();
