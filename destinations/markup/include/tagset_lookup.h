// How a markup document finds a tagset by name: the template path of the
// session's server. Tests route it to a store of their own.
#pragma once
#include <functional>
#include <string_view>

#include "host/classes/classes.h"

using TagsetLookup = std::function<Object*(Object* document, Object* strings, std::string_view name)>;
void markup_set_tagset_lookup(TagsetLookup lookup);  // empty: the server's
Object* markup_lookup_tagset(Object* document, Object* strings, std::string_view name);
