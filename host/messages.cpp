/*
 * Turns message numbers and status codes into text for the log and for callers. Fixed messages are
 * found by table and number, status texts by code, and compile-time checks keep both lists in
 * order and free of duplicates. Messages defined at run time lie over the fixed ones: wkread looks
 * there first, and xpmstr, xpmlog and xpmout take their text from it, so a definition must come
 * before the call meant to use it. Markers such as %1 are filled in by xpmlog and xpmout, while
 * xpmstr and host_status_message hand them on unfilled.
 */
#include "host/messages.h"

#include "host/statement_place.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {
// Sorted by table, then number.
constexpr Message kMessages[] = {
    // A message whose directives take arguments, which the self-test reads back as a string.
    {16, 27, Severity::note, "A message with arguments: %s and %s, the number %@d, then %s."},
    {129, 53, Severity::error, "The graphics module %1 cannot be loaded."},
    // The template procedure's own messages.
    {139, 1, Severity::error, "The definition has errors; the template is not stored."},
    {139, 3, Severity::error, "The session has no template path; the template procedure cannot run."},
    {139, 4, Severity::error, "The output system is not started; the template procedure cannot run."},
    {139, 5, Severity::note, "%1 %2 has been written to %3.%4."},
    {139, 6, Severity::note, "%1 has been deleted from %2.%3."},
    {139, 7, Severity::warning, "A definition with warnings was not stored."},
    {139, 8, Severity::error, "A definition with errors was not stored."},
    {139, 10, Severity::error, "The step ended inside a definition: END is missing; the definition is not stored."},
    {139, 11, Severity::error, "END without DEFINE or EDIT; nothing is stored."},
    {139, 13, Severity::note, "Template store listing"},
    {139, 14, Severity::note, "Nothing was found to list in %1.%2."},
    {139, 15, Severity::error, "%1: %2 is not a store name (libref.member, at most 8 and 32 characters)."},
    {139, 16, Severity::error, "PATH: %2 is not a store name (libref.member, at most 8 and 32 characters)."},
    {139, 17, Severity::warning, "%1.%2 is not on the template path; nothing was removed."},
    {139, 18, Severity::note, "No store was named and none on the path may be written: the template goes to the default store."},
    {139, 19, Severity::error, "%1 is not deleted: the store is opened for reading."},
    {139, 20, Severity::error, "TEST needs a table template; the last template defined is not a table."},
    {139, 21, Severity::note, "Source of %1 in %2.%3:"},
    // The frequency tables' titles, headings and labels (%1 of 142 is the
    // width of the table's number, which %2 gives).
    {159, 75, Severity::note, "Frequency Missing = %1"},
    {159, 77, Severity::note, "Table of %1 by %2"},
    {159, 79, Severity::note, "Controlling for"},
    {159, 123, Severity::note, "Frequency"},
    {159, 142, Severity::note, "Table %2 of %3 by %4"},
    {159, 143, Severity::note, "Total"},
    {205, 95, Severity::note, "ERROR"},   {205, 96, Severity::note, "NOTE"},
    {205, 97, Severity::note, "WARNING"}, {205, 98, Severity::note, "FATAL"},
    {205, 99, Severity::note, "line"},    {205, 100, Severity::note, "column"},
    {205, 116, Severity::error, "Out of memory for %1."},
    // The caption under a report table that goes on on the next page.
    {207, 53, Severity::note, "(continued)"},
    {214, 4, Severity::error, "The graphics device %1 was not found."},
    // A plain message the self-test reads back as a string.
    {226, 118, Severity::note, "Created"},
    {226, 120, Severity::note, "Last modified"},
    {226, 124, Severity::note, "Label"},
    // Labels the factoid case reads from two message tables of the host.
    {243, 12, Severity::note, "Label from the statistics messages"},
    {243, 15, Severity::note, "A message of the host's catalog, kept as a string."},
    {246, 313, Severity::note, "Label from the plot messages"},
    {249, 121, Severity::note, "The colour %1 is not a gray; gray level %2 is used."},
    {280, 27, Severity::error, "The graph entry %1 cannot be opened."},
    {580, 8, Severity::error, "The tagset %1 cannot be used by the MARKUP destination."},
    {580, 16, Severity::error, "The %1 destination could not be opened."},
    {580, 17, Severity::note, "No open destination has the id %1; nothing was sent to it."},
    {580, 18, Severity::note, "No destination is open: no output will be written."},
    {580, 21, Severity::note, "The output %1 was selected for this destination already; the new request replaces it."},
    {580, 27, Severity::warning, "%1 is defined already in this definition; its definition continues."},
    {580, 29, Severity::error, "%2 is declared or used as another kind already."},
    {580, 31, Severity::error, "The nested definition failed."},
    {580, 32, Severity::warning, "The name %1 in the expression is not a known variable."},
    {580, 33, Severity::error, "%1 is not a declared variable (%2)."},
    {580, 34, Severity::warning, "%1 is used as another kind already; it is not added to the %2 list."},
    {580, 37, Severity::error, "%1 is not a valid range of names."},
    {580, 38, Severity::error, "A quoted string cannot stand in the %1 list."},
    {580, 39, Severity::error, "%1 is not a name; it cannot stand in the %2 list."},
    {580, 41, Severity::warning, "%1 is not a flag of this template."},
    {580, 42, Severity::warning, "The value of %1 is of type %3 and cannot be given as %2."},
    {580, 44, Severity::warning, "The template %1 could not be restored; the element is used without it."},
    {580, 45, Severity::warning, "The template %1 is not of the class this list expects; it is not used."},
    {580, 46, Severity::error, "This template cannot hold nested definitions."},
    {580, 48, Severity::warning, "The parent %1 is of another class; the template is used without it."},
    {580, 49, Severity::warning, "The format %1 cannot be read; the column keeps its default format."},
    {580, 53, Severity::warning, "An output level without a name has no entry in the results window."},
    {580, 57, Severity::warning, "The output statement has no action of kind %1."},
    {580, 60, Severity::warning, "The format %1 does not fit the type of the value; the attribute gets no value."},
    {580, 61, Severity::warning, "The table template %1 has no column definitions; the table is not shown in this destination."},
    {580, 62, Severity::warning, "The control column %1 is not one character wide; it is not used."},
    {580, 72, Severity::warning, "Apparent symbolic reference %1 not resolved."},
    {580, 77, Severity::warning, "A frame file needs a contents or pages file; no frame file is written for %1."},
    {580, 79, Severity::error, "The stream cannot copy."},
    {580, 80, Severity::error, "The size of the stream cannot be changed."},
    {580, 81, Severity::error, "The stream has no open file to close."},
    {580, 82, Severity::error, "%1 is not an access of a file stream: use I, O, A or U."},
    {580, 84, Severity::error, "A stream read takes 3 items, not %1."},
    {580, 85, Severity::error, "A stream seek takes 1 item, not %1."},
    {580, 86, Severity::error, "A stream write takes at least 2 items, not %1."},
    {580, 87, Severity::error, "A stream position counts from 1; %1 is not one."},
    {580, 88, Severity::error, "The encoding %1 is not known; the file %2 is not opened."},
    {580, 89, Severity::error, "The file %1 could not be written: %2. Its output stops here."},
    {580, 90, Severity::error, "The file %1 could not be opened: %2."},
    {580, 91, Severity::error, "The file %1 is written already by %2; %3 cannot write it too."},
    {580, 92, Severity::error, "The number %1 at line %2 column %3 is out of range: it must lie from -2147483648 to 2147483647."},
    {580, 93, Severity::warning, "The text at line %1 column %2 is %3 characters long; only its first %4 are used."},
    {580, 94, Severity::error, "The file %1 is not a regular file; %2 does not replace it."},
    {580, 102, Severity::note, "Size"},
    {580, 118, Severity::note, "Output Added:"},
    {580, 119, Severity::note, "Name:       %1"},
    {580, 120, Severity::note, "Label:      %1"},
    {580, 121, Severity::note, "Template:   %1"},
    {580, 122, Severity::note, "Data Name:  %1"},
    {580, 123, Severity::note, "Data Label: %1"},
    {580, 125, Severity::note, "Path:       %1"},
    {580, 126, Severity::note, "Label Path: %1"},
    {580, 128, Severity::note, "-------------"},
    {580, 129, Severity::warning, "%1 was not deleted."},
    {580, 139, Severity::error, "The graphics sub-libraries cannot be loaded."},
    {580, 141, Severity::error, "The graph catalog %1 cannot be attached."},
    {580, 163, Severity::note, "The %1 Procedure"},
    {580, 164, Severity::note, "%1 exists already and is replaced."},
    {580, 165, Severity::error, "The expression %1 cannot be compiled."},
    {580, 166, Severity::warning, "The value of the macro variable %1 is not a number."},
    {580, 168, Severity::warning, "%1 is neither a variable nor a column of the table; the column that uses it is not shown."},
    {580, 169, Severity::warning, "The column %1 refers to itself through its expression; it is not shown."},
    {580, 170, Severity::warning, "The columns %1 and %2 refer to each other; %2 gives its data value."},
    {580, 171, Severity::warning, "The column %1 has neither an expression nor data; the column that uses it is not shown."},
    {580, 172, Severity::warning, "A translation value must be a character expression; its result kind is %1."},
    {580, 173, Severity::warning, "The column %1 asks to merge with the columns on both sides; it is shown on its own."},
    {580, 179, Severity::warning, "Output %1 was not created; the selection was not used."},
    // %1 is the length of the name in %2.
    {580, 180, Severity::note, "Current %2 %3 list: %4"},
    {580, 182, Severity::note, "Run group"},
    {580, 183, Severity::note, "%1. %2 %3"},
    {580, 184, Severity::warning, "The data set %1.%2 is written in BY groups: PERSIST is not used for it."},
    {580, 185, Severity::note, "Procedure"},
    {580, 186, Severity::warning, "Nothing named %1 was found to inherit from."},
    {580, 187, Severity::error, "%1 is not a template of this definition; it cannot be edited."},
    {580, 188, Severity::error, "%1 comes from the template path; it cannot be edited inside a definition."},
    {580, 189, Severity::warning, "The parent chain of %1 reaches %2 levels; the parents beyond are not used."},
    {580, 190, Severity::warning, "%1 inherits from itself through a cycle; that inheritance is not used."},
    {580, 191, Severity::note, "Writing the RTF file %1."},
    {580, 192, Severity::error, "The RTF destination has no file it can write; it is closed."},
    {580, 194, Severity::error, "The %1 destination has no file to write and this host has no printer; it is closed. FILE= names the file to write."},
    {580, 196, Severity::note, "The %1 destination measures its output as it writes it."},
    {580, 197, Severity::warning, "Some output selections of this step were not used."},
    {580, 202, Severity::error, "%1 is a folder, not a template."},
    {580, 203, Severity::warning, "The search for %1 stopped after 32 stores or links."},
    {580, 204, Severity::error, "%1 was not found as a template."},
    {580, 205, Severity::note, "The style element %1 is defined already; its definition continues."},
    {580, 206, Severity::warning, "The style element %1 was not found."},
    {580, 207, Severity::warning, "The reference %1 names an attribute that the element does not have."},
    {580, 208, Severity::warning, "The reference %1 leads back to itself."},
    {580, 209, Severity::warning, "The reference %1 passes through more than %2 references."},
    {580, 213, Severity::error, "A style rule of the report model is not closed by \"}\" after its last line."},
    {580, 214, Severity::error, "The user format %1 of the report model is not defined: %2."},
    {580, 215, Severity::error, "A format (%1) cannot be a style value here."},
    {580, 216, Severity::error, "A reference or function (%1) cannot be a style value here."},
    {580, 217, Severity::warning, "\"%2\" is not a valid value of the style attribute %1."},
    {580, 218, Severity::warning, "A font has no form as one text; give its face, size, weight, style and width."},
    {580, 219, Severity::warning, "Registry values are not available to styles; %1 gets no value."},
    // %1 is 1 when the template is dropped, 2 when it is kept.
    {580, 220, Severity::warning, "The template %2 did not pass the check of shipped templates."},
    {580, 221, Severity::warning, "The check value of the template could not be computed; 0 is used."},
    // The number, the library, the member, the access and an option text.
    {580, 222, Severity::note, "%1. %2 %3(%4)%5"},
    {580, 223, Severity::warning, "The style attribute %1 cannot be set here; the setting is not used."},
    {580, 224, Severity::warning, "The reference %1 gives a value of another type; the attribute gets no value."},
    {580, 225, Severity::warning, "The style %1 was not found; %2 is used instead."},
    {580, 226, Severity::warning, "No style could be found; the destination writes its output without one."},
    {580, 233, Severity::warning, "NEWFILE does not apply to a body file given as a fileref; it is not used."},
    {580, 234, Severity::note, "The %1 destination has no list of its own (%2 %3); the overall list applies."},
    {580, 236, Severity::error, "No printer could be opened; the output is not written."},
    {580, 237, Severity::error, "The template %1 in %2.%3 is damaged and was not used."},
    {580, 239, Severity::note, "The translation table %1 is used in place of ASCII."},
    {580, 278, Severity::note, "VIEW"},
    {580, 320, Severity::note, "In %1 the output name %2 is now %3; the selection applies to %3."},
    {580, 322, Severity::note, "Writing the output to %1."},
    {580, 323, Severity::note, "Writing the output for the printer %1 to %2."},
    {580, 324, Severity::note, "Writing the output to the printer %1."},
    {580, 325, Severity::note, "Writing the output to the default printer."},
    {580, 326, Severity::note, "Writing the output to the display."},
    {580, 327, Severity::error, "The printer path option could not be set for the printer %1; the destination is not opened."},
    {580, 332, Severity::warning, "An output level has more results directories than it has room for; one is not tracked."},
    {580, 333, Severity::error, "%1 needs the printer path option; the destination is not opened."},
    {580, 334, Severity::error, "The options %1 and %2 cannot be used together; the destination is not opened."},
    {580, 335, Severity::error, "AS is not allowed in a nested EDIT."},
    {580, 336, Severity::note, "The template comes from %1.%2, which cannot be updated."},
    // The type of a stored object that has none.
    {580, 339, Severity::warning, "The printer %1 cannot write PDF marks; they are not written."},
    {580, 340, Severity::warning, "The registry value %1 of the output %2 could not be read or written."},
    {580, 341, Severity::warning, "The registry value %1 of the printer %2 could not be read or written."},
    {580, 342, Severity::error, "The fileref %1 is not assigned; the destination is not opened."},
    {580, 343, Severity::error, "No fileref could be assigned to %1; the destination is not opened."},
    {580, 349, Severity::note, "Unknown"},
    {580, 354, Severity::note, "Documents"},
    {580, 361, Severity::note, "The output %1 is printed by the host."},
    {580, 378, Severity::warning, "None of the font families %1 is available; the default font is used."},
    {580, 380, Severity::note, "%1 wrote %2 pages to %3."},
    {580, 381, Severity::note, "%1 wrote 1 page to %3."},
    {580, 382, Severity::note, "%1 wrote %2 pages."},
    {580, 383, Severity::note, "%1 wrote 1 page."},
    {580, 384, Severity::note, "%1 wrote no pages."},
    {580, 386, Severity::note, "Hidden entries were met and not replayed."},
    {580, 387, Severity::note, "The %1 output is kept in the document as its data, not as printed."},
    {580, 388, Severity::error, "The %1 destination has no statistical graph view."},
    {580, 389, Severity::warning, "The style has no element %1; its part of the output is written without one."},
    {580, 390, Severity::warning, "The OUTPUT destination has this data set requested already; the new request is not used."},
    {580, 391, Severity::note, "The printer path option names this printer and file already."},
    {580, 394, Severity::warning, "The entry %1#%2 to place a new entry by is not there; the new entry goes at the end."},
    {580, 396, Severity::warning, "The link %1 leads nowhere; the walk goes on without it."},
    {580, 418, Severity::note, "Properties"},
    {580, 419, Severity::note, "* The entry is hidden."},
    {580, 423, Severity::warning, "The RTF destination does not accept this value of %1; it is not used."},
    {580, 453, Severity::warning, "%2 cannot be split into a library and a member; the %1 name is not used."},
    {580, 461, Severity::warning, "DATAPANEL must be 1 or more; %1 is not used."},
    {580, 469, Severity::warning, "The graphics catalog %1.%2 cannot be written; graphics are stored without it."},
    {580, 470, Severity::warning, "The entry %1 to place a new entry by is not there; the new entry goes at the end."},
    {580, 479, Severity::note, "The host would print this output; the system's own printer drivers print it instead."},
    {580, 496, Severity::note, "STATGRAPHICS"},
    {580, 500, Severity::warning, "The image %1 could not be read."},
    {580, 501, Severity::warning, "The default picture %1 could not be read; no picture is drawn."},
    {580, 502, Severity::warning, "The picture %1 is neither PNG nor JPEG; it is left out."},
    {580, 504, Severity::error, "%1.%2 is not a template store; it is not added to the path."},
    {580, 506, Severity::warning, "The tagset %1 was not found; the default tagset is used."},
    {580, 507, Severity::error, "The default tagset Tagsets.default was not found; the file is not written."},
    {580, 508, Severity::note, "%1 is writing the frame file %2."},
    {580, 509, Severity::note, "%1 is writing the contents file %2."},
    {580, 510, Severity::note, "%1 is writing the code file %2."},
    {580, 511, Severity::note, "%1 is writing the body file %2."},
    {580, 512, Severity::error, "%1 has no usable body file; the destination is closed."},
    {580, 513, Severity::note, "%1 is writing the style sheet %2."},
    {580, 515, Severity::error,
     "MAPSUB %4 (%3 characters) has fewer replacements than the tagset's %1 special characters \"%2\" need."},
    {580, 520, Severity::note, "Text:       %1"},
    {580, 521, Severity::note, "Note Added:"},
    {580, 522, Severity::warning, "Tagset events are nested more than 200 deep; %1 and the events it would trigger are not run."},
    {580, 523, Severity::warning, "More than 100 tagset events are open at once; the style of the newest is not tracked."},
    {580, 524, Severity::warning, "A tagset event finished that had not started; no style is closed."},
    {580, 526, Severity::warning, "The style override %1 is not valid; the text is written without it."},
    {580, 527, Severity::note, "The directory %1 is made as a new copy; the copy number given is not used."},
    {580, 528, Severity::error, "%1 is not a name of 1 to 32 characters."},
    {580, 529, Severity::warning, "The %1 destination is not open; the selection was not changed."},
    {580, 530, Severity::warning, "The anchor %1 holds a character an anchor cannot use; the previous anchor is kept."},
    {580, 541, Severity::warning, "%1 name %2 is not valid."},
    {580, 544, Severity::note, "Note"},
    {580, 545, Severity::note, "Table"},
    {580, 546, Severity::note, "Tree"},
    {580, 547, Severity::note, "Graph"},
    {580, 548, Severity::note, "Batch output"},
    {580, 549, Severity::note, "Report listing"},
    {580, 550, Severity::note, "Frequency table"},
    {580, 551, Severity::note, "Output"},
    {580, 552, Severity::note, "Link"},
    {580, 553, Severity::note, "Dir"},
    {580, 554, Severity::note, "Unknown"},
    {580, 563, Severity::error, "Layouts are nested more than 10 deep; the layout is not started."},
    {580, 564, Severity::warning, "The name literal %1 is empty; no entry has an empty name, so the path is not used."},
    {580, 567, Severity::warning, "Cells of one table column ask for different widths; the larger width is used."},
    {580, 568, Severity::warning,
     "A cell that spans several columns of a head or foot gives a width in its style; the width is not used for the columns."},
    {580, 569, Severity::note,
     "The FORMCHAR option differs from the default; listings captured for other destinations may draw their lines with other characters."},
    {580, 573, Severity::warning, "REGION was given outside a layout; it is ignored."},
    {580, 574, Severity::error, "Page regions are nested more than 10 deep; the region is not opened."},
    {580, 575, Severity::warning, "BODYTITLE cannot be changed while the destination is open; the value is not used."},
    {580, 576, Severity::warning, "The date option cannot be changed while the destination is open; the value is not used."},
    {580, 578, Severity::note, "%1 is writing the data file %2."},
    {580, 579, Severity::warning, "The layout has no rows and no columns; its regions follow one another."},
    {580, 580, Severity::warning, "COLUMNS must be 1 or more; %1 is not used."},
    {580, 583, Severity::warning,
     "A region cannot be placed before the previous region; it is placed at the next free position."},
    {580, 584, Severity::warning, "The %1 value of %2 lies outside the layout grid; it is reduced to fit."},
    {580, 585, Severity::warning, "The image %1 is named by a web address; images are not read from the web."},
    {580, 586, Severity::warning, "The style attribute %1 holds a value that cannot be written as text; it is left empty."},
    {580, 587, Severity::warning, "A layout request holds at most 100 sizes; the rest are not used."},
    {580, 589, Severity::note, "The %1 output cannot be kept in a document; it is not stored."},
    {580, 590, Severity::warning,
     "Raw text in an inline escape is not written: this document is not trusted to write raw device text."},
    {580, 591, Severity::error, "Out of memory in %1; the document stops."},
    {580, 600, Severity::note, "The graph variable %1 is neither a column nor a dynamic variable of the output; it is left out."},
    {580, 604, Severity::note, "The %1 destination names no image type; no graph is drawn for it."},
    {580, 605, Severity::warning, "The image type %1 is not one the destination accepts; its default type is used."},
    {580, 606, Severity::note, "A value of the graph variable %1 could not be written; a missing value stands in its place."},
    {580, 611, Severity::warning, "The registry value %1 could not be read; the level given is not used."},
    {580, 617, Severity::warning, "No data was found for the graph template %1; the graph is not drawn."},
    {580, 618, Severity::note, "%1 is writing the pages file %2."},
    {580, 619, Severity::note, "Graphs of this step are drawn from tables of the graph document."},
    {580, 620, Severity::note, "MATCH_ALL values are kept in the macro variable %1."},
    {580, 622, Severity::note, "AUTHOR"},
    {580, 623, Severity::note, "OPERATOR"},
    {580, 624, Severity::note, "PATH"},
    {580, 625, Severity::note, "USE_PATH"},
    {580, 626, Severity::note, "FILE"},
    {580, 627, Severity::note, "STYLE"},
    {580, 628, Severity::note, "STYLESHEET"},
    {580, 629, Severity::note, "RECORD_SEPARATOR"},
    {580, 630, Severity::note, "ENCODING"},
    {580, 631, Severity::note, "METATEXT"},
    {580, 632, Severity::note, "HEADTEXT"},
    {580, 633, Severity::note, "GTITLE"},
    {580, 634, Severity::note, "GFOOTNOTE"},
    {580, 635, Severity::note, "KEEPN"},
    {580, 636, Severity::note, "DATE"},
    {580, 637, Severity::note, "BODYTITLE"},
    {580, 638, Severity::note, "COLUMNS"},
    {580, 639, Severity::note, "COLOR"},
    {580, 640, Severity::note, "CONTENTS"},
    {580, 641, Severity::note, "PDFNOTE"},
    {580, 642, Severity::note, "STARTUP"},
    {580, 644, Severity::note, "LIBRARY"},
    {580, 645, Severity::note, "MEMBER"},
    {580, 646, Severity::note, "CATALOG_LIBRARY"},
    {580, 647, Severity::note, "CATALOG_MEMBER"},
    {580, 648, Severity::note, "PDFMARK"},
    {580, 649, Severity::note, "HTML Version"},
    {580, 653, Severity::note, "TRACK"},
    {580, 654, Severity::note, "HTML3"},
    {580, 655, Severity::note, "HTML4"},
    {580, 656, Severity::note, "NO"},
    {580, 657, Severity::note, "YES"},
    {580, 658, Severity::note, "IMAGE_DPI"},
    {580, 659, Severity::warning, "The value \"%3\" of %2 in registry key %1 is not valid. Valid values are: %4."},
    {580, 660, Severity::error, "The recorded pages could not be drawn again (status %1); the page count is missing from the output."},
    {580, 662, Severity::warning, "The pages cannot be recorded for their count (status %1); they are drawn without it."},
    {580, 663, Severity::note, "ON"},
    {580, 664, Severity::note, "OFF"},
    {580, 665, Severity::warning, "The option %1 is ignored: the output is already open."},
    {580, 666, Severity::warning, "The compression level %1 is not between 0 and 9; the printer's level is used."},
    {580, 667, Severity::note, "The BY variable %1 has the name of a column already made; it gets no column of its own."},
    {580, 668, Severity::note, "BOOKMARKLIST"},
    {580, 669, Severity::note, "SHOW"},
    {580, 670, Severity::note, "HIDE"},
    {580, 671, Severity::note, "NONE"},
    {580, 672, Severity::note, "FULL"},
    {580, 673, Severity::note, "GREY"},
    {580, 674, Severity::note, "GRAY"},
    {580, 675, Severity::note, "MONO"},
    {580, 676, Severity::note, "BW"},
    {580, 677, Severity::note, "NOBACKGROUND"},
    {580, 678, Severity::note, "BACKGROUND"},
    {580, 679, Severity::note, "CHARSET"},
    {580, 680, Severity::note, "TRANTAB"},
    {580, 681, Severity::warning, "%1 is not a known encoding; the option is not used."},
    {580, 682, Severity::warning, "No translation table %1 was found; the option is not used."},
    {580, 683, Severity::warning,
     "The value \"%3\" of %2 in registry key %1 is not a known translation table or encoding."},
    {580, 684, Severity::note, "COLUMN_SEPARATOR"},
    {580, 686, Severity::warning, "The function %1 is not available to tagsets; the command runs without it."},
    {580, 687, Severity::warning, "The function %1 needs at least %2 arguments; the command runs without it."},
    {580, 688, Severity::warning, "The function %1 takes at most %2 arguments; the command runs without it."},
    {580, 689, Severity::warning, "The function %1 needs an odd number of arguments; the command runs without it."},
    {580, 690, Severity::warning, "The function %1 needs an even number of arguments; the command runs without it."},
    {580, 691, Severity::warning, "The function %1 can be used only in EVAL; the command runs without it."},
    {580, 692, Severity::warning, "%1 expression %2 cannot be compiled; the command is kept without it."},
    {580, 700, Severity::note, "Stored Scalars"},
    {580, 703, Severity::warning, "The layout's row heights do not match its number of rows; they are not used."},
    {580, 704, Severity::warning, "The layout's column widths do not match its number of columns; they are not used."},
    {580, 705, Severity::note, "Output is written from the program's own requests."},
    {580, 706, Severity::warning, "The value of %2 in registry key %1 must be a positive number."},
    {580, 707, Severity::note, "TRANSPARENT"},
    {580, 708, Severity::note, "OPAQUE"},
    {580, 709, Severity::warning, "WHOLEPAGE cannot be used with a layout that has rows or columns; it is ignored."},
    {580, 710, Severity::warning, "%1 is not supported for %2 by this destination; it is ignored."},
    {580, 711, Severity::note, "By-Group Values"},
    {580, 712, Severity::note, "Page"},
    {580, 713, Severity::note, "Procedure"},
    {580, 717, Severity::note, "Each new body of this destination begins the next numbered output file."},
    {580, 740, Severity::warning, "A page region of %1 has no next region; its output goes on on the next sheet, an extension of its page."},
    {580, 741, Severity::warning, "An object of %1 is taller than its page; it is drawn past the edge of sheet %2."},
    {580, 742, Severity::warning, "The page area is less than one inch; the page margins are too large."},
    {580, 743, Severity::warning, "The tagsets of %1 were ended before its body file; the file is closed without its end."},
    {580, 744, Severity::note, "Output Added (sent to no destination):"},
    {580, 745, Severity::note, "Report Tagset"},
    {580, 746, Severity::error, "The stored event %2 of the tagset %1 cannot be read; the tagset is not used."},
    {580, 747, Severity::note, "The event %1 triggers %2, which the tagset does not define; the command does nothing."},
    {580, 748, Severity::error,
     "The tagset %1 stopped in the event %2 at \"%3\": one call may run %4 statements and add %5 bytes to variables and streams."},
    {580, 749, Severity::warning, "The option %1 comes before any file it could belong to; it is ignored."},
};

// Pairs a status code with its text. host_status_message returns the text with markers such as %1
// still in it, so whoever reports the status has to fill them in. A text without markers can be
// shown as it is.
struct StatusText {
  // Unsigned, because a code such as 0x80000000 does not fit a signed 32-bit integer, and the
  // braces of the table would refuse the narrowing. The type also sets the order of the table:
  // codes with the top bit set come after those without it, while as signed numbers they would be
  // negative and come first.
  uint32_t code;
  // Points at a string literal, which lives as long as the program; nobody frees it.
  const char* text;
};

// Sorted by code. Texts of positive codes are notes (nothing failed).
constexpr StatusText kStatusTexts[] = {
    {0x00000001u, "The value does not fit the width of its format; the field holds asterisks."},
    {0x00000801u, "There is no further library or member."},
    {0x0000080Bu, "No printer is available."},
    {0x0000302Eu, "The task holds the lock already."},
    {0x00003804u, "The directory is already assigned to the library %1; both names refer to it."},
    {0x00003818u, "The data-set option is not one the library engine takes."},
    {0x00008031u, "There is nothing left to iterate over."},
    {0x0001C00Au, "The end of the file was reached."},
    {0x0001F820u, "A portion of the members was read; more follow."},
    {0x0001F8AFu, "The end of the directory was reached."},
    {0x0001F8B7u, "A data-set option that is not known was left out; the data set is written without it."},
    {0x0012209Du, "A key or cell text of the matrix was cut to 32767 characters."},
    {0x001220A2u, "The decimals of %1 must lie in 0 to 32; the value is not set."},
    {0x00122141u, "%1 was not found in the template stores."},
    {0x0012218Cu, "The link %2 leads nowhere; it is left out."},
    {0x00122236u, "An existing template was replaced."},
    {0x0012223Au, "The width of %1 must be above 0; the value is not set."},
    {0x0012223Bu, "The width of %1 is less than its decimals; the value is not set."},
    {0x001222B5u, "%1 is a format of the host, not a user format; nothing was loaded."},
    {0x001222BBu, "The length of column %1 was cut to %2 bytes."},
    {0x00403809u, "The member does not exist."},
    {0x80000000u, "The request could not be completed."},
    {0x80000001u, "A request to the host was given invalid arguments."},
    {0x80000801u, "The end of the work file was reached."},
    {0x80000802u, "The work file could not be written or read."},
    {0x80000803u, "Out of memory."},
    {0x8000080Bu, "The library engine has no information of that code."},
    {0x8000200Au, "There is no translation table of that number."},
    {0x8000200Du, "The number does not fit its field."},
    {0x80002011u, "The buffer is too small for the converted text."},
    {0x80002035u, "The encoding name is not known."},
    {0x80002036u, "The converted text does not fit its buffer."},
    {0x80002037u, "The text is not valid UTF-8 and cannot be converted."},
    {0x80003014u, "The task ended before it reported that it started."},
    {0x8000302Bu, "The thread has no identity to carry."},
    {0x80003817u, "The value of the data-set option %1 is missing or not valid."},
    {0x80008001u, "The class has no method for this request."},
    {0x80008002u, "The attribute is not set."},
    {0x80008008u, "Class %1 was not found in module %2."},
    {0x80008015u, "An unknown item was given."},
    {0x8000801Eu, "Memory for the object could not be allocated."},
    {0x8000801Fu, "A scalar could not be stored or removed."},
    {0x80008020u, "An item given to %2 has a value that is not valid."},
    {0x80008021u, "Too few items were given to %2."},
    {0x80008023u, "The node is not attached to a parent."},
    {0x80008026u, "The key is not in the associative array."},
    {0x8000802Au, "A text column that takes its bytes as they stand has no width, or no source is bound."},
    {0x8000802Cu, "%1 attribute %2 (%3) is not known to %4."},
    {0x80008040u, "The XML document is not well-formed, or it was refused."},
    {0x80008041u, "An XML node cannot be placed under itself or beside the root."},
    {0x8001B001u, "No results-window message is waiting."},
    {0x8001B002u, "The results-window channel is not open."},
    {0x8001B008u, "The value exists; no buffer was given to receive it."},
    {0x8001B009u, "The requested message or value does not exist."},
    {0x8001B00Au, "The option needs a value."},
    {0x8001B00Bu, "The option takes no value."},
    {0x8001B00Cu, "The value of the option is not valid."},
    {0x8001B00Du, "The value of the option is longer than the option holds."},
    {0x8001B010u, "A named pointer is published for the whole session only (scope 1)."},
    {0x8001B041u, "The buffer is too small for the registry value; the value was cut short."},
    {0x8001B042u, "The registry key or value name is empty or too long."},
    {0x8001B043u, "The registry value kind is not known, or its data does not fit the kind."},
    {0x8001B044u, "No registry key is open with this handle."},
    {0x8001B045u, "The registry file could not be read or written."},
    {0x8001B046u, "There is no user registry to write to; QUVUSER is not set."},
    {0x8001B047u, "There are no further registry entries."},
    {0x8001B048u, "A line of the registry text cannot be read."},
    {0x8001C001u, "The file request is not valid."},
    {0x8001C002u, "The catalog could not be read or written."},
    {0x8001C003u, "The record is too long for the file."},
    {0x8001C004u, "The file is not open in that direction."},
    {0x8001C005u, "The library is read-only."},
    {0x8001C006u, "The catalog entry was not found."},
    {0x8001C00Au, "The catalog entry ended before the record asked for."},
    {0x8001D008u, "Syntax error in the expression: %1"},
    {0x8001D009u, "%1"},
    {0x8001D00Au, "The expression still holds a string-table reference: %1"},
    {0x8001D00Bu, "The stored expression is malformed: %1"},
    {0x8001D00Cu, "The expression is nested too deeply: %1"},
    {0x8001D00Du, "The expression cannot be stored: %1"},
    {0x8001D022u, "A variable reference of an expression is too short to name anything."},
    {0x8001D831u, "The format was not found."},
    {0x8001D832u, "The text is not a format name."},
    {0x8001D833u, "No format has this handle."},
    {0x8001D834u, "The width is outside the range of the format."},
    {0x8001D835u, "The format does not fit the type of the value."},
    {0x8001D836u, "The text is not a number."},
    {0x8001D837u, "The format request is not valid."},
    {0x8001D840u, "The submitted text is not a step that this host runs."},
    {0x8001D841u, "A statement submission was used before it was started or after it ended."},
    {0x8001E001u, "The task has no active graphics device."},
    {0x8001E101u, "No font of the device answers the request."},
    {0x8001E102u, "The font has no such attribute."},
    {0x8001E103u, "The font cannot be read."},
    {0x8001E201u, "The image is no PNG or JPEG file that can be read."},
    {0x8001E202u, "No image was prepared."},
    {0x8001E203u, "The image library has no such operation."},
    {0x8001E301u, "The graphics library holds no segment to play."},
    {0x8001E302u, "The graph catalog cannot be attached."},
    {0x8001E303u, "The graphics module cannot be installed."},
    {0x8001E304u, "The graphics library's exit handler cannot be registered."},
    {0x8001E305u, "The graph image file cannot be written."},
    {0x8001E401u, "The graphics device has no such service."},
    {0x8001E402u, "The graphics device's output file could not be written whole."},
    {0x8001E403u, "The graphics device's output file cannot be made in the folder asked for."},
    {0x8001E410u, "The recorded pages end before their end record."},
    {0x8001F82Du, "The data set has no variable of that name or number."},
    // Callers attach the name as substitution 1 or as substitution 2.
    {0x8001F857u, "%1%2 is not a valid name."},
    {0x8001F89Eu, "The store %1 is open for reading only; it cannot be written."},
    {0x8001F8A0u, "The library of %1 is not assigned."},
    {0x8001F8A1u, "The store or item was not found."},
    {0x8001F8A2u, "No store or item is open with this handle."},
    {0x8001F8A3u, "The library request is not valid."},
    {0x8001F8A4u, "The member is open in this process already."},
    {0x8001F8A5u, "The library file could not be read or written."},
    {0x8001F8A6u, "The item is of another kind than the one asked for."},
    {0x8001F8A7u, "The value is longer than a store can keep."},
    {0x8001F8B1u, "No data set is open with this handle."},
    {0x8001F8B2u, "The request does not fit the state of the data set."},
    {0x8001F8B3u, "The description of the variable is not valid."},
    {0x8001F8B4u, "The data set has a variable of that name already."},
    {0x8001F8B5u, "More variables or bindings were given than announced."},
    {0x8001F8B6u, "The data set has no BY variables."},
    {0x8001F8B7u, "The data-set option is not known."},
    {0x8001F8B8u, "A new variable cannot be added to a data set after its first observation."},
    {0x8001F8C0u, "No file is assigned to this fileref."},
    {0x8001F8C1u, "The name is not valid as a fileref or a member of a directory."},
    {0x8001F8C2u, "The file could not be opened, read or written."},
    {0x8001F8C3u, "The text cannot be written in the file's encoding, or the file's bytes are not of it."},
    {0x8001F8C4u, "The options of the file request do not fit together."},
    {0x8001F8C5u, "The token track was used before it was prepared."},
    {0x8001F8CAu, "Another open writer writes the file already."},
    {0x8001F8CBu, "The file is not a regular file; it is not replaced."},
    {0x8001F8D0u, "The data set does not exist or cannot be read."},
    {0x8001F8D1u, "The file cannot be opened."},
    {0x8001F8D2u, "A CSV record breaks the rules of the format."},
    {0x8002103Cu, "The library engine does not support that access or position mode."},
    {0x8003C804u, "The component's metadata or a call context is not available."},
    {0x8003C805u, "The object has no such interface."},
    {0x8003C841u, "The object server was shut down."},
    {0x8003C842u, "No image is registered under that name."},
    {0x8003C843u, "The host knows no class of that id."},
    {0x80045816u, "The expression cannot be compiled."},
    {0x80122001u, "The output system has no session control block."},
    {0x80122002u, "The output system has no task control block."},
    {0x80122003u, "A destination was asked for without its package or class."},
    {0x80122004u, "Invalid arguments were given to %2."},
    {0x80122005u, "The name leaves no room for a counter that would make it unique."},
    {0x80122006u, "An element name is empty or longer than 32 bytes."},
    {0x80122007u, "The name is registered already."},
    {0x80122008u, "The value type of the column is not valid, or a counter is not of type 2 to 5."},
    {0x80122009u, "A column was given two value sources or two offsets."},
    {0x8012200Au, "Rows per buffer and the buffer size cannot both be set."},
    {0x8012200Bu, "The request for a unique name is not valid."},
    {0x8012200Cu, "No column has that number or name."},
    {0x8012200Du, "The string set or the size asked for is not valid."},
    {0x8012200Eu, "Nothing can be removed from an empty path."},
    {0x80122018u, "A stored stream could not be read."},
    {0x80122019u, "A stream could not be written."},
    {0x80122032u, "The template %1 could not be restored."},
    {0x80122033u, "%1 could not be written to any template store."},
    {0x80122035u, "A level of the output path has no name, so no directory can be made for it."},
    {0x80122041u, "A view was told of an event it does not know."},
    {0x80122042u, "The %1 event came without its %2 item."},
    {0x80122043u, "The listing's data is not a table of a one-byte carriage control and a text."},
    {0x80122044u, "The %2 item of the %1 event is not of its type."},
    {0x8012209Eu, "The output server is in use by %1; the step cannot start."},
    {0x801220A0u, "%1 is a template where a folder is needed."},
    {0x801220A1u, "%1 exists as another kind of item than the one needed."},
    {0x801220B0u, "The document %2 is damaged: its store type record is missing or wrong."},
    {0x801220E8u, "The entry %2 is not named as a catalog entry: no catalog is given for it."},
    {0x801220F1u, "The size %1 is too large for %2."},
    {0x8012213Fu, "The request failed."},
    {0x80122140u, "The output statement asks for more than one request can hold."},
    {0x80122141u, "%1 was not found."},
    {0x80122148u, "%1 is not a template store."},
    {0x80122163u, "The path %2 names no entry of the document, or goes on below a stored output."},
    {0x80122164u, "A statement of the DOCUMENT procedure has more values than it can hold; its group is not run."},
    {0x80122188u, "The directory %2 is there already, or the root cannot be made as a directory."},
    {0x80122189u, "No document is open to store output in: name one with NAME=."},
    {0x8012218Bu, "The document %2 is in use by another holder, or its file is not a document store."},
    {0x80122195u, "The path %2 leads through more than 16 links."},
    {0x80122197u, "%2 cannot be copied, moved or linked onto itself."},
    {0x8012219Fu, "A hard link must lead to a stored output or note of the same document."},
    {0x801221A5u, "The root of a document cannot be renamed; name an entry below it."},
    {0x801221A6u, "The current directory and the directories that hold it cannot be deleted."},
    {0x801221A8u, "The document %2 was stored by an earlier layout and cannot be opened."},
    {0x801221BAu, "The entry %2 holds no stored note."},
    {0x801221BBu, "The entry %2 holds no stored output."},
    {0x801221C1u, "The root of a document cannot be moved; name an entry below it."},
    {0x801221C2u, "Saved formats or an object header could not be read back."},
    {0x801221C3u, "A format or an object header could not be saved."},
    {0x801221D8u, "%2 cannot be copied or moved into a place below itself."},
    {0x801221F9u, "The document %2 was opened for reading and cannot be changed."},
    {0x8012222Eu, "The root of a document cannot be hidden."},
    {0x8012222Fu, "The document %2 cannot be renamed %3: a document of that name is there already."},
    {0x80122230u, "%2 is not a document name of the form library.member."},
    {0x80122235u, "The template %1 of the output %2 names no view; the output is not shown."},
    {0x80122251u, "No temporary file could be made for the graph (%1)."},
    {0x80122252u, "The statistical graph classes found an inconsistency (%1, %2)."},
    {0x80122253u, "The expression in parentheses is empty."},
    {0x80122255u, "A column of the graph's data holds values of a type (%1) that cannot be written."},
    {0x80122256u, "An attribute of the graph has a type that cannot be written as a text."},
    {0x80122260u, "The expression is too long."},
    {0x80122261u, "The expression is not well formed: two values stand in a row, or a \";\" stands inside it."},
    {0x801222ADu, "The statement is not allowed where it stands."},
    {0x801222B6u, "No format is loaded."},
    {0x801222B7u, "The format %1 was not found in any catalog of the search list."},
    {0x801222B8u, "The format reference %1 does not name a format."},
    {0x801222B9u, "A row of the format control data set could not be written."},
    {0x801222BAu, "The format procedure ended with completion code %1."},
    {0x801222BDu, "The scalar overrides %4 cannot be used: the data set needs the variables Label1, cValue1, nValue1 and Label2."},
    {0x801222CAu, "The word must hold no blank."},
    {0x801222CBu, "The option value or name list is longer than 255 characters."},
    {0x80122F00u, "The document the statement names is not there; the statement is passed over."},
    {0x801E0001u, "The title or footnote line number is outside 1 to 10."},
    {0x801E0002u, "The title or footnote text is too long."},
    {0x801F0001u, "No tokenizer is active."},
    {0x801F0002u, "The tokenizer option or request is not known."},
    {0x801F0003u, "No tokenizer settings were saved."},
    {0x801F0004u, "The token is not a number."},
    {0x801F0005u, "The input has ended; there is no token."},
    {0x801F0006u, "The token is not a name."},
    {0x801F0101u, "The statement failed."},
    {0x801F0102u, "The parser descriptor holds no grammar."},
    {0x80280001u, "The macro variable does not exist."},
    {0x80280002u, "The macro variable name is not valid."},
    {0x80280003u, "The macro variable value is too long."},
    {0x80280004u, "The macro variable value is not a number."},
    {0x80280005u, "The macro references of the statement substitute more text than a statement may take."},
    {0x80280006u, "The statement is longer than a statement may be."},
    {0x80280007u, "The macro variables would pass the bound of their total size."},
    {0x803FE001u, "The kernel journal could not be created."},
    {0x803FE00Du, "The kernel extension could not be loaded."},
    {0x803FE06Du, "The logical server is down."},
    {0x803FE06Eu, "The thread's identity could not be carried over to the call."},
    {0x80403806u, "The library is not assigned, or the member is not open."},
    {0x80403808u, "The physical name names no directory of a document, or the document failed."},
    {0x80403809u, "The member does not exist."},
    {0x80403814u, "The physical name is not of the form \\library.member\\path."},
    {0x80403819u, "The store the physical name names is not a document."},
    {0x8040381Bu, "%1 exists already."},
    {0x80403828u, "%1 cannot be written: its library is read-only."},
    {0x80403830u, "The library engine's module cannot be loaded."},
};

// Walks the table once and compares each entry with the one before it. Being constexpr, it can run
// inside the static_assert below, so a misplaced entry stops the build and costs nothing at run
// time.
constexpr bool messages_sorted() {
  // Starts at 1 because the first entry has no predecessor: size_t is unsigned, and 0 - 1 would
  // wrap round to a huge index.
  for (size_t i = 1; i < std::size(kMessages); ++i) {
    const Message& a = kMessages[i - 1];
    const Message& b = kMessages[i];
    // Numbers are compared only within one table: {129, 53} may stand before {139, 1} although 53
    // is above 1, because 129 is below 139. Equal numbers in the same table fail as well, so a
    // second {580, 8} would be refused even right beside the first. A pair of table and number
    // therefore has at most one fixed text.
    if (a.table > b.table || (a.table == b.table && a.number >= b.number)) return false;
  }
  return true;
}
// A new message has to go in at its sorted place. {580, 750} could follow the last entry, {580,
// 749}, but {580, 43} would have to stand between {580, 42} and {580, 44}; anywhere else it does
// not build.
static_assert(messages_sorted(), "the messages must stay sorted by table, then number");

// Sorted by code; codes are compared under the mask, so no two may share a masked code.
constexpr bool status_texts_sorted() {
  // Two tests are made for an entry: the order of the full codes against its neighbour, then the
  // masked code against the entries before it. The second is not covered by the first, since
  // different full codes can become equal once bits are masked away.
  for (size_t i = 1; i < std::size(kStatusTexts); ++i) {
    // Strictly ascending neighbours are enough to rule out equal full codes anywhere in the table.
    // The comparison is unsigned: 0x00403809 stands well before 0x80403809, and both may have a
    // text because they are different codes.
    if (kStatusTexts[i - 1].code >= kStatusTexts[i].code) return false;
    // Entries that agree under the mask need not be neighbours in the order of the full codes, so
    // all earlier entries are looked at, not just the last. The work grows with the square of the
    // table, but it is done while compiling. The table holds pairs such as 0x00000801 and
    // 0x80000801, which differ in the top bit alone, so this test also holds only while the mask
    // keeps that bit.
    for (size_t j = 0; j < i; ++j)
      if ((kStatusTexts[j].code & st::kMask) == (kStatusTexts[i].code & st::kMask)) return false;
  }
  return true;
}
// host_status_message takes the first entry that agrees under the mask, so a second one with the
// same masked code could not be reached; the build stops instead. A new code goes where its full
// value sorts: 0x8001F8CC, for instance, between 0x8001F8CB and 0x8001F8D0. A change of st::kMask
// is tested here too, because a narrower mask can make two existing codes fall together.
static_assert(status_texts_sorted(), "the status texts must stay sorted by code, each code once");
}  // namespace

// Finds a fixed message by scanning the table from its start, and gives null when the pair is not
// there. Texts from host_message_define are not seen here: a caller who wants the text in force
// uses wkread, while xpmlog uses this function for the severity. The pointer refers to constant
// data of the program, so it stays good for the whole run and is not to be freed.
const Message* host_message(int32_t table, int32_t number) {
  // Both parts of the key must agree: number 8, for one, occurs in table 139 and in table 580 with
  // different texts. The scan does not stop early at a larger key, so a pair that is not there
  // costs a pass over the whole table.
  for (const auto& m : kMessages)
    if (m.table == table && m.number == number) return &m;
  // Null is an ordinary answer that callers must expect: wkread turns it into a failing status,
  // and xpmlog falls back to the severity note.
  return nullptr;
}

// Gives the text of a status as a string of the caller's own. Codes are compared under st::kMask,
// so two statuses that differ only in bits outside the mask get the same text. A code without an
// entry is answered with a general sentence that shows its number, so the result is not empty in
// that case either.
std::string host_status_message(Status status) {
  // The cast puts the status into the unsigned type of the table, so that the mask and the
  // comparison work on its bit pattern and not on a signed value.
  uint32_t code = static_cast<uint32_t>(status) & st::kMask;
  // The table's code is masked as well: entries are written with their full codes, and one with
  // bits outside the mask could not match a masked status otherwise. The compile-time check above
  // makes the first hit the only possible one, so the order of the scan does not affect the
  // answer.
  for (const auto& t : kStatusTexts)
    if ((t.code & st::kMask) == code) return t.text;
  // The sentence is 38 characters long with its eight hexadecimal digits, 39 bytes with the
  // terminator, so 64 bytes hold it for whatever status comes in.
  char buf[64];
  // Shows the status as it was passed in, not the masked code, so that no bit is lost to the
  // reader. The digits are padded to eight: a status of 0x1234 appears as 0x00001234, in the same
  // form as the codes of the table.
  std::snprintf(buf, sizeof buf, "Request failed with status 0x%08X.", static_cast<uint32_t>(status));
  // The return value copies the characters into a std::string, so nothing refers to the local
  // array after the function ends.
  return buf;
}

// Copies the text of a message into the caller's buffer as a terminated string, cut to fit if need
// be, and reports its length without the terminator. No substitution is done, so markers such as
// %1 arrive as they stand. When the message does not exist, the buffer is left untouched, the
// length is 0 and the status of wkread is returned. The length pointer may be null.
Status xpmstr(int32_t table, int32_t number, char* buffer, int32_t capacity, int32_t* length) {
  // Set before the look-up, so that the early return below leaves 0 and not whatever the caller
  // had in the variable.
  if (length) *length = 0;
  const char* text = nullptr;
  int32_t n = 0;
  // wkread lends a pointer to the stored text and gives nothing to free. A text defined at run
  // time is therefore copied in preference to the fixed one of the same number.
  if (Status s = wkread(table, number, &text, &n); failed(s)) return s;
  // Without a buffer, or with a capacity of 0 or less, nothing is copied and n keeps the full
  // length. A first call of this kind tells how much room is needed: for the fixed text of
  // 159/123, "Frequency", it reports 9, so a buffer of 10 bytes takes it whole.
  if (capacity > 0 && buffer) {
    // One byte is held back for the terminator. With "Frequency" and a capacity of 5, n goes from
    // 9 to 4 and the buffer receives "Freq". With a capacity of 1, n becomes 0 and the buffer
    // receives just the terminator, an empty string.
    n = std::min(n, capacity - 1);
    // The capacity is at least 1 here, so n is 0 or more and the cast to size_t cannot turn a
    // negative number into a huge count.
    std::memcpy(buffer, text, static_cast<size_t>(n));
    // The copy above brings no terminator with it. Since n is at most capacity - 1, this index
    // still lies inside the buffer; in the example with a capacity of 5 it is the last byte,
    // buffer[4].
    buffer[n] = 0;
  }
  // After a copy this is the number of bytes placed in the buffer, which is less than the length
  // of the text when it was cut. The full length comes from a call without a buffer.
  if (length) *length = n;
  // A cut text counts as success as well, so a caller for whom the whole text matters has to
  // compare the lengths itself.
  return 0;
}

namespace {
// Messages about what the statement at hand asked (a file it names that
// cannot be opened, found while its destination opens): the log names the
// program file and line before the text.
bool at_statement(int32_t table, int32_t number) { return table == 580 && (number == 90 || number == 91); }
}  // namespace

// Writes a message to the log with its severity and with the substitutions filled in. Text and
// severity come from two separate look-ups: the text from wkread, where a run-time definition
// wins, the severity from the fixed table alone. Redefining the text of an error such as 580/16
// therefore leaves it an error. When the message does not exist, nothing is logged and the caller
// gets the failing status.
Status xpmlog(int32_t table, int32_t number, std::initializer_list<std::string> substitutions) {
  const char* text = nullptr;
  int32_t length = 0;
  // This must succeed before the text is used further down: after a failure, text is null and
  // there is nothing to build a line from.
  if (Status s = wkread(table, number, &text, &length); failed(s)) return s;
  // Null here is no failure, as the text has been found already: it means that the message exists
  // solely as a run-time definition and so has no severity of its own.
  const Message* m = host_message(table, number);
  // Markers go by number, not by their place in the text, so the caller's list has to follow the
  // numbering of the message. The fixed text of 580/381 uses %1 and %3 but not %2, and a call for
  // it still needs something in second place. The result is a new string; the stored text keeps
  // its markers for the next call.
  std::string line = host_apply_substitutions(std::string_view(text, static_cast<size_t>(length)),
                                              std::vector<std::string>(substitutions));
  // A message without a fixed entry is logged as a note. The place in the program is added after
  // the substitutions, to the finished line, and just for 580/90 and 580/91; other lines go to the
  // log as they were built.
  host_log(m ? m->severity : Severity::note, at_statement(table, number) ? host_statement_located(line) : line);
  return 0;
}

namespace {
// Messages defined at run time. Texts are never freed, so that an address that
// wkread gave stays readable after the message is replaced.
struct DefinedMessages {
  // A deque, because adding at its end leaves the strings already in it where they are. A vector
  // would move them when it grows, and as a short string can keep its characters inside the string
  // object itself, both the pointers in index and the addresses given out by wkread would then
  // lead nowhere. For the same reason an element must not be changed or removed once it has been
  // added.
  std::deque<std::string> texts;
  // Leads from {table, number} to the newest text of that message. The pointers refer to elements
  // of texts and own nothing. After 580/8 has been defined twice, texts holds two strings while
  // index holds one entry, which points at the second.
  std::map<std::pair<int32_t, int32_t>, const std::string*> index;
};
// Gives the one set of run-time definitions that host_message_define fills and wkread reads. As a
// static inside the function it is made on the first call, so it is ready even for a definition
// made while other static objects are still being set up.
DefinedMessages& defined() {
  static DefinedMessages d;
  return d;
}
}  // namespace

// Adds a message, or gives an existing one a new text; a fixed message can be covered this way
// too, though its table entry stays unchanged. The text is copied, so the caller's view need be
// good only during the call. A new text for a known pair is stored beside the old one, so memory
// grows with each call, even when the same text is given again. No severity can be given.
void host_message_define(int32_t table, int32_t number, std::string_view text) {
  // Held by reference: a plain auto would make a copy, and the definition would vanish with it at
  // the end of the function.
  auto& d = defined();
  // The text has to be stored before the index is touched, because the entry below takes the
  // address of the stored copy, not of the caller's characters.
  d.texts.emplace_back(text);
  // The brackets make an entry for a new pair and overwrite the pointer of a known one. An insert
  // or emplace would leave the pointer to the earlier text in place, and the new definition would
  // have no effect.
  d.index[{table, number}] = &d.texts.back();
}

// Writes the text of a message with its substitutions filled in, but without the severity and the
// program place that xpmlog adds. The fixed text of 580/118, "Output Added:", is thus handed over
// as a bare line although its entry calls it a note, and 580/90 sent this way does not name the
// statement it belongs to.
Status xpmout(int32_t table, int32_t number, std::initializer_list<std::string> substitutions) {
  const char* text = nullptr;
  int32_t length = 0;
  // Returns before anything is written, so an unknown message leaves the log as it was and shows
  // itself only in the status.
  if (Status s = wkread(table, number, &text, &length); failed(s)) return s;
  // The length from wkread bounds the view, so the text is taken whole even if a run-time
  // definition holds a zero byte.
  host_log_write(host_apply_substitutions(std::string_view(text, static_cast<size_t>(length)),
                                          std::vector<std::string>(substitutions)));
  return 0;
}

// Finds the text of a message, first among the run-time definitions and then in the fixed table.
// The pointer given back is lent: the caller neither frees it nor writes through it. Either output
// may be null when it is not wanted, and with both null the call simply tells whether the message
// exists. Markers are still in the text.
Status wkread(int32_t table, int32_t number, const char** text, int32_t* length) {
  // Both outputs are cleared before the search, so that a failed call leaves null and 0 behind and
  // no pointer from an earlier call.
  if (text) *text = nullptr;
  if (length) *length = 0;
  auto& d = defined();
  // Having an entry is what counts, not what the text holds: a message defined as an empty text is
  // found here with length 0, and the search does not go on to the fixed text of the same number.
  // An empty definition thus silences the wording of a fixed message without making the look-up
  // fail.
  if (auto it = d.index.find({table, number}); it != d.index.end()) {
    // The characters of a std::string are followed by a terminator, so a caller can read this
    // pointer as a C string, just like the literal of a fixed message. It leads into the stored
    // string itself, which is why that string has to stay where it is.
    if (text) *text = it->second->data();
    // Taken from the size of the string, so a zero byte inside the text does not end the count, as
    // it would with strlen.
    if (length) *length = static_cast<int32_t>(it->second->size());
    return 0;
  }
  // Reached when no run-time definition covers the pair, so the fixed table has the last word.
  const Message* m = host_message(table, number);
  // The code has a text of its own in kStatusTexts, "The requested message or value does not
  // exist.", which host_status_message can give to a caller who wants to report the failure.
  if (!m) return st::make(0x8001B009u);
  if (text) *text = m->text;
  // The table keeps no lengths, so the literal is measured on each call, without its terminator:
  // "Created", the fixed text of 226/118, gives 7.
  if (length) *length = static_cast<int32_t>(std::strlen(m->text));
  return 0;
}
