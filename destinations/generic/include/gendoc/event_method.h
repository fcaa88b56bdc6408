// A document event's method signature: YOL_METHOD, the one every class is
// written with (host/classes/methods.h), for the document classes' handler
// declarations in the headers their files share.
#pragma once

#include "host/classes/methods.h"
