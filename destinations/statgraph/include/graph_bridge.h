// The graph engine bridge of the statistical graphics module and the small
// utilities that travel with it: `jcall` runs the graph engine (in process,
// graphengine/) on an argument vector and answers its code; `toLog` writes an
// engine line to the log; `wzcichr` writes an integer in decimal; `ggtd` makes
// an eight-character unique name; the sk* routines are string and memory
// helpers for 8-bit and 32-bit characters (the remote component uses skStrTLen).
#pragma once
#include <cstddef>
#include <cstdint>

// The engine's main class name, the only one `jcall` knows.
inline constexpr char kGraphEngineClass[] = "yol.graph.StatGraphEngine";

// The engine's answer when the description had faults and it drew what it could.
inline constexpr int32_t kEngineDrewWithFaults = -3;

// Runs the engine named `class_name` with `count` arguments: 0 when it drew
// the graph; otherwise a negative code, after its message (580/612 to 616):
// -7 no such engine, -6 the engine failed, any other (-3: the description
// had faults and what could be read was drawn) 616.
int32_t jcall(const char* class_name, const char* const* argv, int32_t count);

// One line to the log as data: a line whose first character is a carriage
// return is not written; a leading tab becomes five blanks.
void toLog(const char* text);

// Restores the host's floating-point environment: this system never changes
// it, so there is nothing to restore (the missing values are NaN patterns,
// which a trap on invalid operations would turn into crashes).
void bkzfloat();

// The decimal digits of `value`, "-" first when negative, without a
// terminator; the number of characters written (at most 11).
int32_t wzcichr(int32_t value, char* destination);

// Eight characters: "G", the year modulo 34, the month + 1, the day + 1 and
// the hour (each one digit of base 36), then a counter of the tenths of the
// hour's seconds in three base-36 digits, raised past the last one handed
// out within the same hour. Fills and returns `name`.
char* ggtd(char* name);

// ---- String and memory routines (a "missing" double has its first 16 bits all ones) ----
int32_t skUnsup();
size_t skStrLen(const char* text);
size_t skStrTLen(const char32_t* text);
const char* skStrCpy(const char* source, char* destination);
const char32_t* skStrTCpy(const char32_t* source, char32_t* destination);
void skStrUp(char* text, size_t length);
int32_t skMemNot(uint8_t value, const void* area, size_t count);
int32_t skMemTNot(char32_t value, const char32_t* area, size_t count);
void* skMemSet(void* area, uint8_t value, size_t count);
char32_t* skMemTSet(char32_t* area, char32_t value, size_t count);
int32_t skMemCmp(const void* a, const void* b, size_t length);
int32_t skWMemCmp(const int32_t* a, const int32_t* b, size_t count);
const void* skMemCpy(const void* source, void* destination, size_t length);
void skMemSCpy(const void* source, void* destination, size_t length);
// A copy from `allocate` (size -> memory), or null.
void* skMemDup(const void* source, size_t length, void* (*allocate)(size_t));
int64_t skMemScan(const void* area, size_t length, uint8_t byte);
int64_t skMemNScan(const void* area, size_t length, uint8_t byte);
int64_t skMemTNScan(const char32_t* area, size_t count, char32_t value);
int32_t skMissArray(const double* values, size_t count);
