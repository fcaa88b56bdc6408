// Small accessors of the page globals.
#include "destinations/generic/gendoc/page_globals.h"

Object* pg_string_manager(const PageGlobals* g) { return g ? g->string_manager.object : nullptr; }
