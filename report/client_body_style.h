// The body-style step of a render: the report's body style lent to the "Body"
// element of every open destination's style, and taken back afterwards.
#pragma once
#include "report/bi_client.h"

// Carries the report's body style into each open destination's "Body"
// element, keeping each element as it was first (body styles an earlier
// section-at-a-time render left are put back before). Always answers 0: a
// failure ends the step only, and rendering goes on.
Status client_carry_body_style(Object* self, ClientData* d, ModelRef report);
// Puts every "Body" element the step changed back as it was.
void client_restore_body_styles(Object* self, ClientData* d);
