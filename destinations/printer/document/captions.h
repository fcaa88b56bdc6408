// PRINTER.DOCUMENT's captions: a caption is a printer cell kept in a slot of
// the current page level, by its letter, until the page places it: the
// by-line, the title and the side captions at the top of each page, the
// footnote at the bottom when the page ends. A kept caption stays in its slot
// and comes again on every page; an empty caption text removes the slot's
// caption.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

// The slot of a caption letter (pages/doc_data.h names the slots).
int32_t pso_caption_slot(char letter);
// Places the caption of a slot of the current level (none: nothing to do)
// and, unless it is kept, empties the slot.
Status pso_do_caption(Object* doc, int32_t slot);
// The top of a fresh page: the by-line, then the title and the side captions.
Status pso_top_captions(Object* doc);
// The end of a page that holds content: its footnote at the bottom.
Status pso_page_footnote(Object* doc);
// Empties a slot of the current level, releasing its caption.
void pso_drop_caption(Object* doc, int32_t slot);
// Releases every caption of the page levels.
void pso_release_captions(Object* doc);

YOL_METHOD(psodoc_caption_start);
YOL_METHOD(psodoc_caption_end);
YOL_METHOD(psodoc_format_caption);
