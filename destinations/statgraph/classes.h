// The classes of the statistical graphics module: their set-ups, the instance
// data of each class level and the records the graph template keeps. Every
// graph element is a template element (TEMPLATE.TEMPLATE) whose levels share
// one data block, so each level's data begins with its parent's.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids_graphs.h"
#include "yol/include/graph_terms.h"
#include "yol/include/string_unique.h"
#include "yol/include/template_element.h"

struct ExprNode;

// The module name every class of the module names.
inline constexpr const char* kStatGraphModules[] = {"QUVSTGR "};

Status stggrph(ClassRequest* request);  // TEMPLATE.STATGRAPH
Status stgcmpn(ClassRequest* request);  // TEMPLATE.STGCOMPONENT
Status stglyot(ClassRequest* request);  // TEMPLATE.STGLAYOUT
Status stgcblk(ClassRequest* request);  // TEMPLATE.STGCONDBLOCK
Status stggr2d(ClassRequest* request);  // TEMPLATE.STGGRAPH2D
Status stgaxis(ClassRequest* request);  // TEMPLATE.STGAXIS
Status stglgnd(ClassRequest* request);  // TEMPLATE.STGLEGEND
Status stgntry(ClassRequest* request);  // TEMPLATE.STGENTRY
Status stgscmx(ClassRequest* request);  // TEMPLATE.STGSCATTERMATRIX
Status mrkstgv(ClassRequest* request);  // GENDOC.STGGRAPHVIEW, the generic graph view
Status stgimg(ClassRequest* request);   // YOL.STATGRAPHIMAGE, the graph image renderer
// The destinations' graph views.
Status xmlstgv(ClassRequest* request);  // MARKUP.STATGRAPHVIEW
Status htmstgv(ClassRequest* request);  // HTML.STATGRAPHVIEW
Status rtfstgv(ClassRequest* request);  // RTF.STATGRAPHVIEW
Status psostgv(ClassRequest* request);  // PRINTER.STATGRAPHVIEW
Status monstgv(ClassRequest* request);  // MONOSPACE.STATGRAPHVIEW
// The plots.
Status stgband(ClassRequest* request);
Status stgbarc(ClassRequest* request);
Status stgbihg(ClassRequest* request);
Status stgboxp(ClassRequest* request);
Status stgcont(ClassRequest* request);
Status stgellp(ClassRequest* request);
Status stghist(ClassRequest* request);
Status stgline(ClassRequest* request);
Status stgneed(ClassRequest* request);
Status stgfrng(ClassRequest* request);
Status stgseri(ClassRequest* request);
Status stgscat(ClassRequest* request);
Status stgstep(ClassRequest* request);
Status stgsurf(ClassRequest* request);
Status stgvect(ClassRequest* request);

// A data term: one data column or variable that the graph's options name.
// The compiler fills the first words; the view fills the match.
struct DataTerm {
  int32_t kind;        // 2 dynamic variable, 5 column (the view: 0 text, 1 numeric constant)
  int16_t registered;  // 1 once registered
  int16_t unmatched;   // the view: 1 when neither a constant nor a column was found
  int32_t reserved;    // stored, left 0 by registration
  int32_t uses;        // in memory only; 1 when made
  AttributeItem constant;  // the view: a constant's type and value
};

// The one-character tokens of graph source, made once in `new`.
namespace stgtoken {
constexpr int32_t equals = 0, semicolon = 1, newline = 2, slash = 3, lparen = 4, rparen = 5, indent = 6,
                  outdent = 7, count = 8;
}  // namespace stgtoken

// Bits of StatGraphData::compile_flags.
namespace stgcompile {
constexpr uint8_t stopped = 0x01;  // a statement not allowed where it stands: no more semantic work
constexpr uint8_t layout_opened = 0x10;
constexpr uint8_t in_entry = 0x40;
constexpr uint8_t qualified_name = 0x80;
}  // namespace stgcompile

inline constexpr int32_t kStgTextCapacity = 256;

// TEMPLATE.STATGRAPH.
struct StatGraphData : TemplateData {
  Object* parent_stack;      // COLLECTION.STACK: enclosing parents while compiling
  Object* current;           // the element of the statement being compiled
  Object* parent;            // the element receiving children; the template itself outside a block
  Object* root;              // the root of the graph tree, or null
  Object* unresolved_terms;  // name -> int32 class
  Object* func_infos;        // FuncInfo records (pointer items)
  Object* expr_infos;        // ExprInfo records (pointer items)
  Object* expr_names;        // canonical sub-expression -> generated name; never stored
  NameNode* unique_state;    // the unique-name service's registry for this template
  Object* data_terms;        // name -> DataTerm record (attribute 3398)
  Object* dynamic_refs;      // name -> int16 flag (attribute 3664)
  void* parser_context;
  void* dynamic_set;
  Object* token_iterator;    // an iterator on source_tokens
  Object* source_tokens;     // the graph source as text handles, in statement order
  Pool* pool;
  char option_value[kStgTextCapacity];
  int32_t option_length;
  char name_list[kStgTextCapacity];
  int32_t name_list_length;
  uint8_t compile_flags;
  Object* collect_target;
  StringHandle statement_word;  // the first word of the statement being compiled
  StringHandle tokens[stgtoken::count];
};

// TEMPLATE.STGLAYOUT.
struct LayoutData : TemplateData {
  int32_t kind;      // the layout kind (attribute 103), -1 when never given
  Object* children;  // COLLECTION.LIST of element objects (attribute 3366)
};

// TEMPLATE.STGCONDBLOCK.
struct CondBlockData : TemplateData {
  Object* then_children;  // attribute 3538
  Object* else_children;  // attribute 3539
  Object* target;         // the list addChild appends to
};

// TEMPLATE.STGGRAPH2D, the base of every plot.
struct Graph2DData : TemplateData {
  Object* children;      // attribute 3366
  Object* tips;          // attribute 3619: data-tip names
  Object* second_names;  // attribute 3625: stored with the element, read by no one here
};

// TEMPLATE.STGSCATTERMATRIX.
struct MatrixData : Graph2DData {
  Object* variables;  // attribute 3516: the columns (and rows, without 3667)
  Object* row_vars;   // attribute 3667
};

// TEMPLATE.STGLEGEND and TEMPLATE.STGENTRY.
struct ChildrenData : TemplateData {
  Object* children;  // attribute 3366
};

inline StatGraphData* statgraph_data(Object* o) { return static_cast<StatGraphData*>(template_data(o)); }
inline LayoutData* layout_data(Object* o) { return static_cast<LayoutData*>(template_data(o)); }
inline CondBlockData* condblock_data(Object* o) { return static_cast<CondBlockData*>(template_data(o)); }
inline Graph2DData* graph2d_data(Object* o) { return static_cast<Graph2DData*>(template_data(o)); }
inline MatrixData* matrix_data(Object* o) { return static_cast<MatrixData*>(template_data(o)); }
inline ChildrenData* children_data(Object* o) { return static_cast<ChildrenData*>(template_data(o)); }

// Makes `root` the graph's root element (the compiler does so for the layout
// begun at template level); the template owns it from then on and deletes it
// with itself. A root held before is deleted.
Status stg_set_root(Object* graph, Object* root);
