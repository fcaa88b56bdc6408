// The service vector the main module exports to every other module (vector
// 320). Other modules call its services through these typed slots.
#pragma once
#include <cstdint>

#include "host/loader.h"
#include "yol/control_blocks.h"
#include "yol/string_services.h"
#include "yol/string_tables.h"

constexpr int32_t kYolVector = 320;
constexpr int32_t kYolVectorId = 0x80140;  // vector 320 with the export flag

struct YolVector {
  Status (*zyold)();                                                                     // slot 1
  int32_t (*yolslen)(StringHandle);                                                      // slot 7
  StringHandle (*yolstxs)(Object*, const char*, int32_t, ...);                           // slot 8
  SessionControlBlock* (*yoltini)(TaskContext*);                                         // slot 9
  StringHandle (*yolstxt)(Object*, const char*, int32_t);                                // slot 10
  StringHandle (*yolmsg)(int32_t, int32_t);                                              // slot 16
  StringHandle (*yolmsgs)(int32_t, int32_t, ...);                                        // slot 17
  StringHandle (*yoltxt)(const char*, int32_t);                                          // slots 18, 20
  StringHandle (*yoltxts)(const char*, int32_t, ...);                                    // slots 19, 21
  Status (*yolsmem)(int32_t, StringSet*, void**, int32_t*, int32_t);                     // slot 23
  Status (*yoluniq)(Object*, Pool*, NameNode**, StringHandle*, int32_t, int32_t, int32_t);  // slot 32
  void (*yoltrce)(const ClassLayout*, const Task*, int32_t, const char*, ...);           // slot 35
  TaskControlBlock* (*yolilcb)(TaskContext*, int32_t);                                   // slot 36
  Status (*yolsstr)(StringTable*, StringHandle, int16_t*, int32_t);                      // slot 37
  Status (*yolrstr)(StringTable*, StringHandle*, int16_t);                               // slot 38
  Status (*yolsfmt)(Object*, const char*, int32_t, const char**, int32_t*, ...);         // slot 39
  Status (*yolgstr)(Object*, StringHandle, const char**, int32_t*);                      // slot 40
  StringHandle (*yolznam)(const char*, int32_t);                                         // slot 42
  StringHandle (*yolznms)(const char*, int32_t, ...);                                    // slot 43
  SessionControlBlock* (*yolggcb)(TaskContext*);                                         // slot 49
  Status (*yolsraw)(Object*, StringHandle, const char**, int32_t*);                      // slot 56
  StringHandle (*yolsmsg)(Object*, int32_t, int32_t);                                    // slot 61
  StringHandle (*yolsmgs)(Object*, int32_t, int32_t, ...);                               // slot 62
};

extern const YolVector zyoltbl;

// The exported vector as another module sees it, or null before quvyol loaded.
inline const YolVector* yol_vector() { return static_cast<const YolVector*>(host_vector(kYolVector)); }
