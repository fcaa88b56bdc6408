// The instance data of BI.CLIENT, the report client, and the routines its
// files share. The client walks a report model held by an outside component
// and turns it into ordinary output; its services are split by topic over the
// client_*.cpp files.
#pragma once
#include <cstdint>

#include "report/bi_adapter.h"
#include "report/include/model_access.h"
#include "yol/include/style_element.h"

struct Submission;

// A saved host option, put back at the end of a render or a page set-up.
struct SavedOption {
  const char* name;  // one of the option names the page set-up changes
  int16_t kind;      // optkind
  int16_t text_length;
  int64_t number;
  char* text;        // kind text: the saved copy (the client's pool)
};

namespace optkind {
constexpr int16_t free = 0;
constexpr int16_t integer = 3;
constexpr int16_t number = 13;
constexpr int16_t text = 20;
}  // namespace optkind

// One page set-up changes at most five options; the list holds three set-ups'
// worth, and a full list changes nothing more.
constexpr int32_t kSavedOptions = 15;

struct SavedLines {
  char* text[10];  // the client's pool; null for an empty line
  int32_t length[10];
  int32_t count;
};

struct Margin {
  uint8_t set;
  StyleAttribute length;  // as the style value parser gives it
};

struct ClientData {
  AdapterData adapter;
  ModelRef* sections;       // the sections being rendered, innermost last
  int32_t section_count;
  int32_t section_capacity;
  int32_t frame_depth;      // local frames pushed and not yet popped
  int32_t table_flags;      // 24 or 40, for table adapters (799)
  Margin margins[4];        // left, right, top, bottom
  SavedOption options[kSavedOptions];
  int32_t option_count;
  SavedLines titles;
  SavedLines footnotes;
  char* transcode_buffer;
  int32_t transcode_capacity;
  ModelRef style_sheet;     // the report's, during a render
  Object* cells;            // the cell collection every layout reuses
  Object* adapters[4];      // the adapters made during a render (one object per adapter class)
  int32_t adapter_count;
  StyleSnapshot** body_snapshots;  // "Body" elements lent the report's body style, kept as they were
  int32_t body_count;
  int32_t body_capacity;
  Submission* submission;   // during loadFormats
  uint8_t debug;            // "-bidebug" in the debug option
};

inline ClientData* client_data(Object* self, const ClassRecord* context) {
  return data_of<ClientData>(self, context);
}
inline Model client_model(const ClientData* d) { return Model(d->adapter.proxy_table); }

// The client's local frames: push one (its depth in *depth), or pop down to
// and including the frame of a depth.
Status client_push_frame(ClientData* d, int32_t capacity, int32_t* depth);
void client_pop_to(ClientData* d, int32_t depth);

// The section being rendered (null outside a render).
ModelRef client_current_section(const ClientData* d);

// Methods in other files of the client.
Status client_load_formats(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status client_resolve_style(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status client_resolve_style_by_name(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status client_set_style_property(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status client_transcode(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);

Status biclient(ClassRequest* request);  // BI.CLIENT
