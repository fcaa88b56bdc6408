// Class set-ups are written with host/classes/methods.h (one table of Method rows per
// class); this name stays so that includes written before it still build.
#pragma once
#include "host/classes/methods.h"
