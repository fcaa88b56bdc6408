// Kept while the classes move to host/ids.h: the ids and the name table live there.
#pragma once
#include "host/ids.h"
