// Lines of the self-test log: a printf format whose "\n" starts a new line;
// every line goes to the log as it stands (the texts carry their own "NOTE:").
#pragma once
#include <string_view>

#include "host/core/status.h"

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message of a status, as the log writes it for a failing step.
void say_status(Status status);
