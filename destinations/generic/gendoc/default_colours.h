// The default colours of new page globals: the device's default foreground
// and background and a blue, made as colour objects through the environment
// manager's `get_color`, so that every environment finds them in its table.
#pragma once

struct Object;
struct PageGlobals;

// Reads the device's two default colours (once) and makes the three colour
// objects into the page globals. Reports nothing: a colour that cannot be
// made stays null.
void make_default_colours(Object* manager, PageGlobals* g);
