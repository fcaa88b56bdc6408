// The page set-up routines the client's other files use.
#pragma once
#include "report/bi_client.h"

void client_clear_margins(ClientData* d);
Status client_config_dest(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
