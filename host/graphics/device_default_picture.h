// The picture drawn where an image cannot be read: a small gray square with a
// question mark, made once per process as a PNG file in a private temporary
// directory (removed when the process ends).
#pragma once
#include <string>

// The PNG file of the default picture; empty when it cannot be made.
const std::string& host_default_picture();
