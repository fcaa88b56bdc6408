// Routines shared by the source files of GENIO.DOCUMENT (write path, cleaning,
// opening and sections); not for subclasses.
#pragma once
#include <initializer_list>
#include <string_view>
#include "destinations/generic/include/text/document.h"
#include "host/classes/methods.h"

// Method routines, bound by the set-up.
YOL_METHOD(genio_put_string);
YOL_METHOD(genio_flush_buf);
YOL_METHOD(genio_write);
YOL_METHOD(genio_open);
YOL_METHOD(genio_clean_string);
YOL_METHOD(genio_split_string);
YOL_METHOD(genio_append_2_clean);
YOL_METHOD(genio_new_section);
YOL_METHOD(genio_flush_section);
YOL_METHOD(genio_copy_section);
YOL_METHOD(genio_start_insertion);
YOL_METHOD(genio_goto_insertion);
YOL_METHOD(genio_goto_end);
YOL_METHOD(genio_end_insertion);
YOL_METHOD(genio_insertion_point);
YOL_METHOD(genio_resolve_references);

// Lets go of the document's streams (deleting one it owns) and closes it.
Status genio_release_streams(GenioDocData* d);
// Sections: whether any is open, and writing into the current one.
bool genio_sections_open(const GenioDocData* d);
Status genio_section_write(GenioDocData* d, AttributeItem* items);
// Deletes every section left (at delete).
void genio_sections_free(Object* document, GenioDocData* d);
// Creates an object of the class through the class factory, in the task of
// the document.
Status genio_create(std::string_view package, std::string_view name, Object** out, int32_t extra_count = 0,
                    const AttributeItem* extra = nullptr);

// True when the document's class is of one of the packages (any case).
bool genio_package_is(Object* doc, std::initializer_list<std::string_view> names);
