// Callables for services that hand a routine of theirs to other code, which
// calls it directly, without method dispatch (a document's write interface).
#pragma once

// Turns a routine into a callable. On this host a routine's address is
// already callable from every module, so the callable is the routine itself.
template <class F>
F* vir2g(F* routine) {
  return routine;
}
