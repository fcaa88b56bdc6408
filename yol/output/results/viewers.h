// Results viewers: called by the destination server for each file it reports
// to the results window. The HTML viewer shows the file in the host's browser
// when the user asked for it (VIEW = YES below YOL\GUI\RESULTS); the others only
// check that setting. Each returns the path it was given.
#pragma once
#include <cstdint>

const char* yolvhtml(const char* path, int32_t length);
const char* yolvterm(const char* path);
const char* yolvrtf(const char* path, int32_t length);
const char* yolvpdf(const char* path, int32_t length);
const char* yolvxls(const char* path, int32_t length);
