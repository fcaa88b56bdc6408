// A stored graph drawn again as a PNG file, the same for the RTF destination
// (which copies the picture into its body) and the measured destination
// (which hands it to its tagset as hexadecimal text): the graph's items are
// passed on to the generic document's grseg with the PNG device and a folder
// to draw into. The host's graphics library draws PNG only.
#pragma once
#include <string>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

// The graph of `in` replayed by `generic` (the generic document class) for
// `self` into a file of `folder`; *path is that file. st::reported when the
// folder is missing or no file was drawn; else the replay's own failure.
Status rtf_replay_graph(Object* self, ClassRecord* generic, Items in, const std::string& folder, std::string* path);
