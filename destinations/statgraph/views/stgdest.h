// What the destinations' graph views (markup, HTML, RTF, printer, monospace)
// share: each derives from the generic graph view, lets it write the graph
// description into temporary files, then has the graph image renderer draw
// the picture and hands it to its destination. The steps they have in common
// live here once (stgdest.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "destinations/statgraph/views/stgview.h"

struct SessionControlBlock;

// The own state of a destination's graph view, after the generic view's.
struct DestView {
  Object* document = nullptr;   // the adapter's current document (765)
  int32_t document_type = 0;    // its attribute 103
  int32_t render_kind = stgrender::static_image;
  std::string image_type;       // the kind asked for or the destination's default
  bool static_files = false;    // the description goes to temporary files
  bool no_graph = false;        // the destination shows no graph at all
};

struct DestGraphViewData {
  StgGraphViewData generic;
  DestView* dest;
};

// The view's own state, made when missing (null when memory ran out).
DestView* stgdest_state(Object* self, const ClassRecord* context);
// Frees the own state (the generic view's `delete` frees the rest).
void stgdest_free(Object* self, const ClassRecord* context);

// What a drawn image is: where it is and what the destination needs to show it.
struct DrawnImage {
  std::string base;       // the base name (also the image map's name)
  std::string path;       // the image file as written
  std::string file_name;  // base name plus the written extension
  std::string type;       // the type the renderer wrote, upper case ("PNG")
  std::string map_text;   // the image map's areas, when one was asked for and written
  bool map = false;
  int32_t width = 0;
  int32_t height = 0;
};

// What a view asks the renderer for beyond the files.
struct DrawRequest {
  std::string base_path;  // the image path without its extension
  std::string type;       // the image type as the view keeps it
  bool map = false;       // an image map ("STATICMAP")
  int32_t dpi = 0;
  int32_t utf8 = 0;
  int32_t test = 0;
};

// ---- Small readers ----
Object* stgdest_object(Object* o, int16_t id);
std::string stgdest_text(Object* o, int16_t id);
int32_t stgdest_int(Object* o, int16_t id);
const SessionControlBlock* stgdest_session(Object* self);
// The session's requested render type ("STATIC" when none).
std::string stgdest_requested(Object* self);
// Whether a delivery's items carry the end flag.
bool stgdest_end_of_rows(int32_t count, const AttributeItem* items);

// ---- The steps ----
// Reads the adapter's current document, its type and its accepted kinds
// (`kinds`, when the view brings its own list, replaces the document's), and
// the render kind and image type for the session's requested type.
Status stgdest_begin(Object* self, DestView* v, std::string_view kinds = {});
// The applet form is never written (it would have readers run code from
// elsewhere): a view asked for it draws a static image and says so (580/601).
void stgdest_static_only(DestView* v);
// Whether the session asks for an image map ("STATICMAP").
bool stgdest_wants_map(Object* self);
// 1 when the adapter writes UTF-8.
int32_t stgdest_utf8(Object* self);
// Whether the session draws in test mode.
int32_t stgdest_test(Object* self);
// The parent's `setup` or `processData` with the same items.
Status stgdest_parent(Object* self, const ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items);
// Makes the view file (and, with `data_file`, the data file) the generic view
// writes into: temporary files removed when the view goes, whatever happened.
Status stgdest_files(Object* self, std::string_view prefix, bool data_file, std::string_view tagset);
// The picture's size: the template's, else the style's "Graph" element
// (only a value above 1.0 in pixels or points), else 640 by 480.
void stgdest_size(Object* self, int32_t* width, int32_t* height);
// A style size in pixels: a value above 1.0 in no unit (0) or in pixels (4),
// rounded half up; 0 for any other.
int32_t stgdest_style_pixels(double value, int32_t unit);
// The image's base name: the session's image name or the output's name,
// then the session's image counter (which moves on). In test mode the
// output's name is cut so that name and number fit in 8 characters.
std::string stgdest_base_name(Object* self);
// The folder the destination keeps its pictures in (empty: the current one).
std::string stgdest_image_folder(Object* self);
// Draws the picture: the renderer made, asked and deleted. On success `image`
// holds the file actually written (a type the engine cannot write comes back
// as the PNG it wrote instead) and the image map's text when one was made.
Status stgdest_draw(Object* self, const DrawRequest& request, DrawnImage* image);
// A warning naming the output and the image that could not be made.
void stgdest_not_drawn(Object* self, const std::string& image);
// The output's name and label (empty when none).
std::string stgdest_output_name(Object* self);
std::string stgdest_output_label(Object* self);
// The reference by which the destination's file refers to `file_name`.
Status stgdest_reference(Object* self, const std::string& file_name, std::string* reference);
// The areas of an image map file; a file that is not there is said (580/716)
// and gives false.
bool stgdest_take_map(const std::string& path, std::string* text);
// Whether a type is one of the comma-separated kinds (case ignored).
bool stgdest_listed(std::string_view kinds, std::string_view type);

// ---- Views whose destination embeds the picture (RTF, printer) ----
// What differs between them: the resolution the picture is drawn at and
// whether the document is asked to scale it (to half its size).
// A document that reads the picture only when it draws its page (the
// printer's) keeps the file until the session's temporary folder goes.
struct EmbedRule {
  int32_t dpi = 0;
  bool scaled = false;
  bool read_later = false;
};
// The setup of such a view: the kinds, the static image (601), the files.
Status stgdest_embed_setup(Object* self, const ClassRecord* context, DestView* v, int32_t selector, int32_t count,
                           AttributeItem* items);
// Draws the picture into a temporary file (gone with the view) and hands
// it to the document's `image`.
Status stgdest_embed(Object* self, DestView* v, const EmbedRule& rule);
// The `processData` of such a view: the generic view's, then at the end the picture.
Status stgdest_embed_process(Object* self, const ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, const EmbedRule& rule);
// The `delete` of such a view: the document flushed (a failing flush is
// logged), and the view deleted whatever the flush answered.
Status stgdest_embed_delete(Object* self, const ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items);
