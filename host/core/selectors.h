// Kept while the classes move to host/core/ids.h: the ids and the name table live there.
#pragma once
#include "host/core/ids.h"
