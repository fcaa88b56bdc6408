// The service vector the main module exports to every other module (vector
// 320). Other modules call its services through these typed slots.
#pragma once
#include <cstdint>

#include "host/loader.h"
#include "yol/control_blocks.h"

constexpr int32_t kYolVector = 320;
constexpr int32_t kYolVectorId = 0x80140;  // vector 320 with the export flag

struct YolVector {
  Status (*zyold)();                                     // slot 1
  SessionControlBlock* (*yoltini)(TaskContext*);         // slot 9
  void (*yoltrce)(const ClassLayout*, const Task*, int32_t, const char*, ...);  // slot 35
  TaskControlBlock* (*yolilcb)(TaskContext*, int32_t);  // slot 36
  SessionControlBlock* (*yolggcb)(TaskContext*);         // slot 49
};

extern const YolVector zyoltbl;

// The exported vector as another module sees it, or null before quvyol loaded.
inline const YolVector* yol_vector() { return static_cast<const YolVector*>(host_vector(kYolVector)); }
