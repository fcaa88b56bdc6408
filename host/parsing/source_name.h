// The name of the program file being run, for the syntax errors the grammar
// engine writes without knowing the file: they then begin "FILE line N:" like
// the program's other errors. Empty when no program file is being run.
#pragma once
#include <string>
#include <string_view>

void host_set_source_name(std::string_view name);
const std::string& host_source_name();
