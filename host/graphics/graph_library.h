// The host's graphics library, as far as the documents replay stored graph
// segments: the segment model (elements with a kind, flags, a handle and
// points), segments kept as entries of type "GRSEG" in the catalogs, the
// player that replays a segment onto a drawing device or into an image file,
// the editing services (marking, bounding box, shift and scale) and the module
// installs. Only segments this library itself stores are replayed; what it
// draws is one rectangle per element over the element's points, which is
// enough for documents to place, scale and trim a graph and for tests to read
// back what was drawn.
//
// Replaying into an image (documents that embed images): a context whose
// device is an image device writes the file given by ggimage and reports each
// element that carries a link as a hot spot through the caller's web-output
// record (`GraphWebOutput`, handed to a document's `grseg` as item 773):
// its callback receives one `GraphHotSpot` per link region, in element order,
// and answers 0 or a failure that ends the replay. Only PNG images are
// written; for GIF and JPEG the name is chosen and hot spots are reported, but
// no file is written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

namespace graph_st {
constexpr Status no_segment = st::make(0x8001E301u);     // the anchor holds no segment to play
constexpr Status no_catalog = st::make(0x8001E302u);     // the catalog cannot be attached
constexpr Status not_installed = st::make(0x8001E303u);  // a module install failed
constexpr Status no_exit = st::make(0x8001E304u);        // an exit handler could not be registered
constexpr Status image_failed = st::make(0x8001E305u);   // the image file could not be written
}  // namespace graph_st

struct PrinterDevice;
struct Pool;
struct TaskContext;

namespace gseg {
// Element kinds, as the titles and footnotes code reads them.
constexpr int32_t title_mask = 0x3F00;
constexpr int32_t frame_mask = 0x3FFF;
constexpr int32_t title = 0x100;      // and title_alt
constexpr int32_t title_alt = 0x300;
constexpr int32_t footnote = 0x200;
constexpr int32_t frame = 0x2113;     // the frame of the plot area
constexpr int32_t area = 0x2101;      // the area drawn behind the frame
constexpr int32_t drawing = 5;        // a plain drawing element
// Element flags.
constexpr int32_t deleted = 0x10;
// Segment flags.
constexpr int32_t keep_box = 0x20;    // the segment keeps a bounding box
constexpr int32_t first_mark = 0x4;   // the entry's flag 4: item 1793 marks its first drawing element
// Editing codes of gedaply and gtrmark.
constexpr int32_t shift_x = 17;
constexpr int32_t shift_y = 18;
constexpr int32_t scale = 25;
constexpr int32_t mark_changed = 32;
// Image kinds of an image device's driver.
constexpr int32_t image_gif = 1;
constexpr int32_t image_jpeg = 2;
constexpr int32_t image_png = 3;
// Bounds of the stored form: what one element record can hold.
constexpr int32_t element_record_size = 344;
constexpr int32_t max_points = 18;      // (344 - 16 - 40) / 16: two doubles a point
constexpr int32_t max_link = 40;
constexpr int32_t max_elements = 4096;
constexpr int32_t header_size = 32;
}  // namespace gseg

struct GraphElement {
  int32_t kind = 0;    // 16 bits used
  int32_t flags = 0;   // gseg::deleted
  int32_t handle = 0;  // the element's number for the editing services (from 1)
  int32_t marks = 0;   // how often gtrmark was given the element
  std::vector<double> points;  // x, y pairs; y grows upwards from the graph's bottom edge
  std::string link;            // the area text of a hot spot; empty for none
};

struct GraphSegment {
  std::string name;    // the entry name (up to 8 characters)
  int32_t flags = 0;   // gseg::keep_box, gseg::first_mark
  double width = 0, height = 0;  // the graph's extent
  bool has_box = false;
  double box[4] = {0, 0, 0, 0};  // left, bottom, right, top of what is not deleted
  std::vector<GraphElement> elements;
  std::vector<int32_t> edits;    // the editing codes applied, in order
};

// The graph options record of the sub-library: two scale factors and two text sizes.
struct GraphScaleOptions {
  double scale_x = 1, scale_y = 1;
  int16_t text_height = 0, text_width = 0;
};

// The sub-library anchor ("__GCB_GSUBLIB"): the current segment and its header,
// the graph options and the work record.
struct SubLibraryAnchor {
  GraphSegment* segment;       // the segment read last (ggbtbl), or none
  GraphScaleOptions options;   // the graph options record of the sub-library
  uint8_t header[gseg::header_size];  // the current entry's header record
  int32_t flags;               // 0x80: the header's keep-box bit
  int32_t resets;              // ggzrst calls
  void* work;                  // the work record
  TaskContext* context;        // the sub-context that holds it
};

// A hot spot as the player reports it (up to 100 points).
struct GraphWebOutput;
struct GraphHotSpot {
  double point_count;
  double points[200];          // x, y pairs in image pixels, y from the top
  double text_length;
  const char* text;            // the element's link text (not terminated)
  char shape[4];               // "RECT" or "POLY"
  GraphWebOutput* collector;
};
// The web-output record a caller hands to a replay: its callback (the caller's
// `ggwbout`) is called once per hot spot; pool and head are the caller's.
using GraphWebOut = Status (*)(GraphHotSpot* spot);
struct GraphWebOutput {
  GraphWebOut callback;
  Pool* pool;
  void* head;
};

// A graphics context (ggznew): the device it plays on and its state.
struct GraphContext {
  char device[9] = {};           // device name, upper case, terminated
  int32_t flags = 0;             // 8: made for a document's replay
  int32_t output_mode = 0;       // 4: the output is a catalog entry
  SubLibraryAnchor* anchor = nullptr;  // gginit
  bool player = false;           // ggplini
  bool options_set = false;      // ggsop
  std::string library, catalog;  // ggadcat
  bool catalog_attached = false;
  // Where ggplay draws: a drawing device, or an image file.
  PrinterDevice* device_out = nullptr;
  int32_t image_kind = 0;        // gseg::image_* for an image device
  std::string image_file;        // the file written for an image device
  GraphWebOutput* web = nullptr; // hot spots of an image replay
  int32_t image_width = 640, image_height = 480;  // pixels of an image replay
};

// ---- Segments in catalogs ----
// Writes a segment as entry `segment.name` of type "GRSEG" (replacing it).
Status host_grseg_write(std::string_view library, std::string_view catalog, const GraphSegment& segment);
// Reads entry `name` of type "GRSEG": st::entry_not_found when absent,
// st::stream_unreadable when a count or length does not fit its record.
Status host_grseg_read(std::string_view library, std::string_view catalog, std::string_view name,
                       GraphSegment* segment);

// ---- Device entries: members of type "DEV" in catalog DEVICES ----
// A version-7 entry: one header record (id 1), then `sections` records of 28
// bytes (id 2). The header: "version7", the driver module, the image format,
// a description (each blank-padded), the section count (int32, big-endian).
namespace gdev {
constexpr int32_t header_size = 68;
constexpr int32_t section_size = 28;
constexpr int32_t max_sections = 64;
}  // namespace gdev
struct DeviceHeader {
  char marker[8];        // "version7"
  char driver[8];        // e.g. "QUVGDGIF", "QUVGDIMG"
  char format[8];        // e.g. "JFIF", "PNG", blank-padded
  char description[40];
  int32_t sections;
};
// What the first section says of the device after its number (int32 each,
// big-endian, at bytes 4, 8 and 12): its type code (7100 ... 7204 the
// client-drawn and image devices, 6001 the metafile one) and its default
// image width and height; 0 where not given, and all 0 without a section.
struct DeviceParameters {
  int32_t type_code = 0;
  int32_t default_width = 0;
  int32_t default_height = 0;
};
// Writes device entry `name` of library.DEVICES (replacing it); the
// parameters go into the first section (none are kept without one).
Status host_device_write(std::string_view library, std::string_view name, std::string_view driver,
                         std::string_view format, std::string_view description, int32_t sections,
                         const DeviceParameters& parameters = {});
// The parameters of an entry's sections as read (all 0 when there is none).
DeviceParameters host_device_parameters(const uint8_t* sections, int32_t section_bytes);
// Reads device entry `name` of library.DEVICES: its header, its sections and
// the stamp that changes whenever the entry is rewritten with other bytes.
// st::entry_not_found when absent (or the catalog is missing);
// st::stream_unreadable when a count or length does not fit its record.
Status host_device_read(std::string_view library, std::string_view name, DeviceHeader* header,
                        std::vector<uint8_t>* sections, uint64_t* stamp);

// ---- The library's services ----
// A new graphics context for the device name (upper-cased, cut to 8).
Status ggznew(std::string_view device, GraphContext** out);
void ggzfree(GraphContext* context);
Status gginit(GraphContext* context, SubLibraryAnchor* anchor);
Status ggzrst(SubLibraryAnchor* anchor, int32_t what);
Status ggsop(GraphContext* context);
Status ggplini(GraphContext* context);
// Attaches the catalog the segments come from (mode 3: read).
Status ggadcat(GraphContext* context, std::string_view library, std::string_view catalog, int32_t mode);
// Hands a segment to the library as the anchor's current segment.
Status ggbtbl(SubLibraryAnchor* anchor, GraphSegment* segment);
// Plays the anchor's current segment on the context's device.
Status ggplay(GraphContext* context);
// Exit handlers: ggstop of the sub-library's sub-context, ggterm of the task.
void ggstop(TaskContext* context, int32_t handle);
void ggterm(TaskContext* context, int32_t handle);
// Marks an element (code 32: changed) for the editing services.
Status gtrmark(GraphSegment* segment, GraphElement* element, int32_t code);
// Recomputes the bounding box of what is not deleted.
Status gtrrbox(GraphSegment* segment);
// Applies editing operations: (code, x, y) triples; 17 shift x by x, 18 shift
// y by x, 25 scale by x and y. The result is the last factor applied.
struct GraphEdit {
  int32_t code;
  double x, y;
};
double gedaply(GraphSegment* segment, const std::vector<GraphEdit>& edits);

// Writes the segment into the context's image file as a PNG of its image size
// (white, each element left drawn as the outline of its rectangle).
Status host_graph_write_png(const GraphSegment& segment, const GraphContext& context);

// ---- Modules and task exits ----
// Records the install of a graphics module by vector and name; nothing is
// loaded. Failures only where a test asks for them.
Status wiinstl(int32_t vector, std::string_view module, int32_t mode);
// Registers an exit handler of the calling task's context.
Status xytexit(TaskContext* context, void (*handler)(TaskContext*, int32_t));
// What was installed, in order (tests).
std::vector<std::string> host_graph_installs();
void host_graph_clear_installs();
// Test switches: a module whose install fails; a failing task-exit registration.
void host_graph_fail_install(std::string_view module);
void host_graph_fail_task_exit(bool fail);
