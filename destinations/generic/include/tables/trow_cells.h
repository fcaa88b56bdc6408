// A row's list of cells, for the destination rows that change it.
#pragma once
#include "yol/include/yol_object.h"

// Room for one more cell in a row's list (the list doubles in the row's pool).
Status genrow_make_room(Object* row);
