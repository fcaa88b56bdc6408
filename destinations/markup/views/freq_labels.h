// The labels of a crosstab's cube: the title (and the controlling variables
// of a table of more than two variables) at the top, and at the bottom
// either the count of missing observations or, for an empty table, the
// sentence that it has none.
#pragma once
#include "destinations/generic/include/report/crosstab_cube.h"
#include "destinations/markup/views/cube_events.h"

// The labels of a table with values; the events' status.
Status freq_cube_labels(CubeEvents& events, const CrosstabCube& record);
// The labels of a table written without values.
Status freq_cube_empty_labels(CubeEvents& events, const CrosstabCube& record);
