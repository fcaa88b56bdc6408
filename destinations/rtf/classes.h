// The set-ups of the RTF destination's classes (package "rtf").
#pragma once
#include "host/classes.h"
