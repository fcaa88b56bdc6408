// A destination family built only from docs/destinations.md, to show that the
// guide is enough to write one: an adapter, a document, a table, a row, a
// cell, the thin classes and views, and its module entry, in package "PMML".
// The package's own family is not built, so inside this test program the
// PMML keyword of the output statement reaches the double (DoubleRoutes); the
// product never routes it here.
//
// The double writes each table as lines of cells ("a | b | c |") into the
// file the statement names, and keeps a record of what it received.
#pragma once
#include <string>
#include <vector>

#include <span>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

namespace double_family {

// What the double received during a run.
struct Received {
  std::vector<std::string> adapter_requests;  // the adapter's own requests, by name, in order
  std::vector<std::string> document_events;   // the document's declared events, by name, in order
  std::vector<std::string> cells;             // every cell's text, in order
  int32_t tables = 0;                         // table bodies started
  int32_t rows = 0;                           // rows ended
  int32_t faults = 0;                         // events whose typed view answered a fault
};
Received& received();

// Records an event of the document or the adapter under its trace name.
void record(std::vector<std::string>& into, int32_t selector);

// The module entry: the roster of package "PMML".
Status quvdbl(int32_t flag, ClassRequest** request);

// Routes package "PMML" to the double's module for as long as it lives (the
// routes are put back each time the class catalog is filled again, as a run
// does at its end).
class DoubleRoutes {
 public:
  DoubleRoutes();
  ~DoubleRoutes();
  DoubleRoutes(const DoubleRoutes&) = delete;
  DoubleRoutes& operator=(const DoubleRoutes&) = delete;
};

// The set-ups of the family's classes.
Status dbloda(ClassRequest* request);
Status dbldoc(ClassRequest* request);
Status dbltbl(ClassRequest* request);
Status dbltrow(ClassRequest* request);
Status dbltcell(ClassRequest* request);
Status dblfont(ClassRequest* request);
Status dblclr(ClassRequest* request);
Status dblenv(ClassRequest* request);
Status dblenvm(ClassRequest* request);
Status dbltbvl(ClassRequest* request);
Status dbltrel(ClassRequest* request);
Status dblbyv(ClassRequest* request);
Status dblbchvl(ClassRequest* request);
Status dblstgv(ClassRequest* request);

// The event relayed to the parent class, then, when it went through, the
// count raised and a line ended in the document (a table's body, a row).
Status relay_then_end_line(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Object* document, int32_t* counted);

// A class of package PMML over <parent_package>.<name> with the given
// methods, sized as its parent.
Status over_parent(ClassRequest* request, const char* parent_package, const char* name,
                   std::span<const Method> methods = {}, int64_t flags = 0);

}  // namespace double_family
