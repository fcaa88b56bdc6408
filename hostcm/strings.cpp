// Placeholder while the routines are written; replaced by the full set.
#include "hostcm/strings.h"
