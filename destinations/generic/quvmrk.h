// The generic document module: its class-lookup entry and the set-ups of the
// classes it answers (packages "gendoc" and the generic text-output classes).
#pragma once
#include "destinations/generic/include/generic_module.h"
#include "dsup/module_frame.h"
#include "host/classes/methods.h"
#include "host/classes/classes.h"

