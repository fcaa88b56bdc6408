// The heading record is public: a destination's report view reads the
// records of the trees this layer builds (destinations/generic/include/report/).
#pragma once
#include "destinations/generic/include/report/heading_record.h"
