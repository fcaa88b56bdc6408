// Libraries: a library is a directory known by a short name. The names this
// host knows by itself:
//   WORK     a temporary directory of this run, made on first use and removed by
//            host_libraries_end();
//   QUVUSER  the user's own library: setting YOL_USER, by default
//            ~/.local/share/yol/user (made when something is first written there);
//   QUVHELP  the read-only library of shipped templates, styles and tables:
//            setting YOL_HELP.
#pragma once
#include <string>
#include <string_view>

// The directory of a library (names compare without regard to case); empty
// when the library is not known or its setting is missing.
std::string host_library_path(std::string_view name);
// True for libraries nothing may be written to.
bool host_library_read_only(std::string_view name);
// Ends the run's libraries: removes WORK and everything in it.
void host_libraries_end();
