// Text made safe to stand inside markup: element content or an attribute
// value in either quote. One routine for every writer of HTML, XML and image
// maps, so a value escapes alike wherever it lands.
#pragma once
#include <string>
#include <string_view>

// "<", ">", "&", both quotes and the line feed become character references;
// every other byte (UTF-8 sequences too) is kept as it is.
std::string markup_escaped(std::string_view text);
