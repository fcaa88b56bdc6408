// Leaks of the libraries the host uses that are not ours to mend, for the leak
// checker of the sanitized builds. Included once by each program's main file
// (the checker asks the program itself for them): include it nowhere else.
//
// cairo 1.16's PostScript surface keeps one block (about 1.7 KB) of each
// OpenType (CFF) font it subsets when the surface finishes; later cairo
// releases free it.
//
// cairo's toy font faces keep the fontconfig patterns they resolved for the
// life of the process (18 blocks, once); the checker's fast unwinder stops
// inside fontconfig, which has no frame pointers, before it reaches cairo.
//
// glibc keeps the text of the last failed dlopen or dlsym in a block that only
// its thread's storage points to; the checker scans no thread-local storage
// (below), so whether it is named a leak depends on which test ran last.
#pragma once

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libcairo.so\nleak:libfontconfig.so\nleak:_dlerror_run\n";
}
// Quiet about the suppressions used: a program's standard error is its own.
// The checker does not scan thread-local storage as roots: with enough loaded
// modules holding thread-local data, its walk of the dynamic thread-local
// vector met a stale entry and the checker itself crashed at exit. Nothing is
// lost: thread-local objects are destroyed before the check runs at exit.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0:use_tls=0";
}
