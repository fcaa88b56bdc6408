// The by-group title substitution of graph titles: a title's text segment
// offered to the current by-group's substitution object (its by view), which
// replaces #BYVAL, #BYVAR and #BYLINE with the group's values.
#pragma once
#include <string>

#include "host/classes/classes.h"
#include "host/core/status.h"

// Rewrites `text` through `by_group` (selector `bytitle`); nothing happens
// without a by-group. The text is kept whole: the room the object may fill
// grows until its answer fits, up to the longest text one item carries
// (65,535 bytes), and a longer answer is an error, never a cut text.
Status xbytitl(Object* by_group, std::string* text);
