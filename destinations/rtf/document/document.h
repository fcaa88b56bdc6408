// RTF.DOCUMENT: one RTF file. Its font and colour tables come first in the
// file but are known only once the body is written, so every piece goes
// through the text-output document's buffer into a member of a work store
// (fonts, colours, styles, body: the flush targets 1 to 4), and doc_end joins
// the members into the file. The file is written under a temporary sibling
// name and renamed when the document closes complete.
//
// Files: document.cpp (the class, creation, deletion, attributes),
// document_file.cpp (open, close, flush_buf, renew), document_start.cpp
// (doc_start, doc_end and the results-window notices), document_text.cpp
// (the text events), document_graph.cpp (graphs as pictures).
#pragma once
#include <cstdint>
#include <istream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/text/document.h"
#include "destinations/rtf/document/rtf_charset.h"
#include "destinations/rtf/document/rtf_file.h"
#include "destinations/rtf/document/rtf_head.h"
#include "destinations/rtf/document/rtf_text.h"
#include "destinations/rtf/document/work_store.h"
#include "destinations/rtf/call_items.h"
#include "host/classes/methods.h"

struct RtfDocData : GenioDocData {
  textout::OwnedText link_base;      // 977
  textout::OwnedText author;         // 2608
  textout::OwnedText operator_name;  // 2611
  textout::OwnedText title;          // 292
  RtfWorkStore* store;               // open between open and doc_end
  RtfFile* file;                     // the target and its temporary sibling
  RtfCharset* charset;               // how characters from 0x80 are written
  Object* strings;                   // 284: the string manager
  int32_t landscape;                 // the orientation option asks for landscape
  int32_t skip_start;                // the next doc_start only clears it (renew of a body section)
  int32_t device_mark;               // bit 0: new chose the graphics target device
  int32_t page_mode;                 // 1 after item 2335, 2 after item 2329
  int32_t complete;                  // doc_end joined the members into the file
  int32_t target;                    // the flush target of the pieces being written
  char fileref[8];                   // blank padded; a first byte of 0 is none
  struct RtfRowCells* row;           // the cells of the row being written
  struct RtfCellLink* link;          // a link given inside the cell being built
  std::set<std::string>* refused;    // style pictures refused once (not PNG or JPEG, unreadable)
  struct RtfTables* tables;          // the file's font and colour tables (env_mgr.cpp)
  uint64_t file_generation;          // counts the files opened: indices belong to one
  int32_t section_columns;           // the text columns of the section being written; 0 none
  struct RtfCreation* creation;      // what the globals are made from, again for each new file
};

inline RtfDocData* rtf_doc(Object* document) {
  return reinterpret_cast<RtfDocData*>(reinterpret_cast<char*>(document) + sizeof(Object));
}

// Flush targets: the members of the work store, or the file's stream.
namespace rtftarget {
constexpr int32_t stream = 0;
constexpr int32_t fonts = RtfWorkStore::fonts;
constexpr int32_t colors = RtfWorkStore::colors;
constexpr int32_t styles = RtfWorkStore::styles;
constexpr int32_t body = RtfWorkStore::body;
}  // namespace rtftarget

// The writers' sink over a document: each piece goes through the output
// buffer (flags: 1 a line end follows, 2 transcode, 0 as it stands), and
// flush() moves the buffer into the sink's target. A failing write is logged
// once and answers st::reported.
class RtfDocSink : public RtfSink {
 public:
  RtfDocSink(Object* document, int32_t target);
  Status put(std::string_view text, int32_t flags) override;
  std::string link_base() override;
  bool joins_lines(std::string_view* end) override;
  Status flush();

 private:
  Object* doc_;
  int32_t target_;
};

// A new file's font and colour tables start empty; what was resolved for the
// last file is made again when read (env_mgr.cpp).
void rtf_reset_tables(Object* document);

// What a document's page globals are made from: the creation items the
// document keeps, so that each new file makes them again as the options then
// stand.
struct RtfCreation {
  int32_t fontpad = 2;         // 3225
  int32_t columns = 0;         // 2280
  int32_t host = 0, quv = 0;   // 2329, 2335
  int32_t fontscale = 0;       // 1756
  int32_t contents = 0;        // 295
  std::string dest_name, entry_destination;  // 2700, 2701
};
// Makes the document's page globals; a record it had before goes once the
// new one stands (a document that cannot make one keeps the old).
Status rtfdoc_make_globals(Object* document);

// The page in twips from a document's globals, each margin its two parts
// added; Letter with margins of an inch when there are none.
RtfPage rtf_page_of(const PageGlobals* g);

// Pictures: the kind names the picture head ("\pngblip", "\jpegblip",
// "\emfblip").
enum class RtfPictureKind { emf, png, jpeg };
// The scale words of a picture: in a section of several text columns the
// picture takes one column's share; a given scale (percent, 0 none) applies
// to that.
struct RtfScale {
  bool written = false;
  int32_t x = 0, y = 0;
};
RtfScale rtf_picture_scale(int32_t columns, int32_t scale_x, int32_t scale_y);
// PNG or JPEG by the file's first bytes; emf for anything else.
RtfPictureKind rtf_picture_signature(std::string_view head);
// The bytes of a stream as lines of at most 128 hexadecimal digits.
Status rtf_hex_lines(RtfDocSink& body, std::istream& in);
// The pre-image (pre) or post-image of a resolved style as a picture on a
// line of its own; a catalog entry is left out, a file that cannot be read
// or is no PNG or JPEG is reported once and left out.
Status rtfdoc_style_picture(Object* self, AttributeItem* record, bool pre);
// Writes an image file as a picture into the body (a file that cannot be
// read is logged and left out).
Status rtfdoc_picture(Object* self, std::string_view path, std::string_view device, int32_t scale_x, int32_t scale_y);

// The results window's notices of an RTF file: opened (when the document
// starts) and complete (once the file has its name). The record: int64 total
// length (name + 57), int64 name length + 1, three zero int64, the int32 file
// kind (527 a path, 526 a fileref), three zero int32, the name and a NUL.
namespace rtf_notice {
constexpr int32_t opened = 16;
constexpr int32_t finished = 32;
}  // namespace rtf_notice
constexpr int32_t kRtfNoticeOverhead = 57;
std::vector<uint8_t> rtf_notice_record(int32_t file_kind, std::string_view name);
// Sends a notice when the session has a server.
Status rtfdoc_announce(Object* document, int32_t sub_kind);

Status rtfdoc_open(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*);
Status rtfdoc_close(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfdoc_flush_buf(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
Status rtfdoc_renew(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfdoc_doc_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
Status rtfdoc_doc_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*);
Status rtfdoc_put_string(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
Status rtfdoc_paragraph(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*);
Status rtfdoc_break_line(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                         Callable*);
Status rtfdoc_get_mark(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status rtfdoc_doc_is_open(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*);
Status rtfdoc_format_function(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*);
Status rtfdoc_format_text(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*);
Status rtfdoc_paragraph_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*);
Status rtfdoc_caption_start(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                            Callable*);
Status rtfdoc_pre_post(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*);
Status rtfdoc_grseg(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfdoc_image(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*);
Status rtfdoc_table_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*);
Status rtfdoc_href(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*);
Status rtfdoc_no_specials(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*);
