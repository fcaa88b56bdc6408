// The items each page, contents, link and body request of the HTML adapter
// reads, one row per request: its handler reads them through the typed view
// (gendoc/request_view.h), never by hand. A flag whose presence alone counts
// is of any kind; so is an item the handler passes on as it came.
#pragma once
#include "destinations/generic/include/gendoc/request_view.h"
#include "host/core/ids.h"

namespace odareq {
using ev::Kind;
using ev::Need;
using ev::RequestItem;
using ev::RequestRow;

inline constexpr RequestRow<8> kNewPage{sel::new_page,
                                        {{{attr::page_begin, Kind::integer, Need::optional},
                                          {attr::first_page, Kind::integer, Need::optional},
                                          {attr::closing_page, Kind::any, Need::optional},
                                          {attr::given_anchor, Kind::any, Need::optional},
                                          {attr::page_again, Kind::integer, Need::optional},
                                          {attr::no_byline, Kind::integer, Need::optional},
                                          {attr::contents_flag, Kind::integer, Need::optional},
                                          {attr::name, Kind::any, Need::optional}}}};
using NewPage = ev::Request<kNewPage>;

inline constexpr RequestRow<4> kAddObject{sel::add_object,
                                          {{{attr::cell_text, Kind::any, Need::optional},
                                            {attr::has_children, Kind::integer, Need::optional},
                                            {attr::link_only, Kind::integer, Need::optional},
                                            {attr::style, Kind::any, Need::optional}}}};

inline constexpr RequestRow<1> kEndObject{sel::end_object, {{{attr::has_children, Kind::integer, Need::optional}}}};

inline constexpr RequestRow<2> kMakeRef{sel::make_ref,
                                        {{{attr::advance_number, Kind::integer, Need::optional},
                                          {attr::keep_anchor, Kind::any, Need::optional}}}};

// The file name is written as text: one of another type answers a status
// rather than being read as text.
inline constexpr RequestRow<9> kFullHref{sel::full_href,
                                          {{{attr::document, Kind::any, Need::optional},
                                            {attr::no_base_url, Kind::integer, Need::optional},
                                            {attr::file_path, Kind::text, Need::optional},
                                            {attr::href_no_path, Kind::integer, Need::optional},
                                            {attr::use_graphics_path, Kind::integer, Need::optional},
                                            {attr::file_label, Kind::integer, Need::optional},
                                            {attr::lookup_id, Kind::integer, Need::optional},
                                            {attr::transfer, Kind::any, Need::optional},
                                            {attr::anchor, Kind::integer, Need::optional}}}};

// A new name other than a text is no new name.
inline constexpr RequestRow<1> kNewBody{sel::new_body, {{{attr::file_path, Kind::any, Need::optional}}}};
}  // namespace odareq
