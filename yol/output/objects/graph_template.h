// What the output objects ask of the graph road before an output takes it:
// whether a template draws a statistical graph and whether the session keeps
// its graph document open (the road itself is in yol/output/graph/).
#pragma once

// The table template a statistical graph's output is stored with.
inline constexpr char kGraphTableTemplate[] = "Base.Document.Table";

struct Object;
struct SessionControlBlock;

// True when the template's class is the statistical graph class ("STATGRAPH",
// in any case).
bool yol_is_statgraph(const Object* templ);
// True when the session keeps its graph document open.
bool yol_graph_document_open(const SessionControlBlock* session);
