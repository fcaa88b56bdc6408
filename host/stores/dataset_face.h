// The second face of the data-set services: a data set named by a 784-byte
// name block and opened for output, variables defined one at a time into a
// descriptor list and bound either to an address or to an offset into the
// buffer each observation is gathered from. It writes through the same core
// as xoopen/xvputd/xoadd (host/stores/datasets.h): a data set is replaced whole at
// its close, and an abandoned or failed one leaves the previous version.
//
//   xoxopn(&h, &block, options)              opens; a positive status is a warning
//   xvxpcnt(h, n, kDescriptorListFlags, &list) a list for n definitions
//   per variable: xvnamei(&d), fill d, xvxputd(h, list, &d, bind, where, length, 0)
//   per observation: xvxput(h, list, buffer), xoxadd(h, nullptr)
//   xoxclos(h, kCloseFlags)
//
// A list binds a variable once (a second binding answers ds_st::duplicate).
// A data set kept open for several outputs receives further lists: a variable
// already defined is bound again (its type and length must agree); a new one
// is refused once observations were written. Values a list leaves unbound are
// missing (numeric) or blank (character) in that observation. A definition
// refused before the first observation, or a failed observation, abandons the
// data set at its close (the previous version stays).
//
// Member names follow the name rule; a blank member (length 0) lets the host
// name the data set DATAn, n the session's next automatic number. A quoted
// name is a file path that the user chose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/stores/datasets.h"

// Byte offsets and fixed marks of the name block.
namespace nameblock {
constexpr size_t size = 784;
constexpr size_t library = 0;        // 8 characters, blank-padded
constexpr size_t member_length = 32;  // int16; 0: the host names it DATAn
constexpr size_t member = 34;         // 32 characters
constexpr size_t member_type = 66;    // 8 blanks
constexpr size_t mark_80 = 80;        // int32 2
constexpr size_t mark_96 = 96;        // int64 -1
constexpr size_t mark_104 = 104;      // int32 1, set before the open
constexpr size_t mark_120 = 120;      // int64, or-ed with 2 before the open
constexpr size_t dataset_type = 236;  // 8 characters
constexpr size_t label_length = 244;  // int16, at most 256
constexpr size_t label = 246;         // 256 bytes
constexpr size_t quoted = 504;        // const char*: a quoted name (a file path), or null
constexpr size_t quoted_length = 512;  // int32
constexpr size_t parsed = 516;        // int32: what xhopt set (optmark bits)
constexpr size_t context = 576;       // int64: the sub-context the data set is opened in
constexpr size_t mark_688 = 688;      // int64, or-ed with 0x20 before the open
constexpr int32_t label_max = 256;
}  // namespace nameblock

namespace optmark {
constexpr int32_t label = 1;
constexpr int32_t type = 2;
}  // namespace optmark

struct alignas(8) DataSetNameBlock {
  uint8_t bytes[nameblock::size];
};
static_assert(sizeof(DataSetNameBlock) == nameblock::size);

namespace dsface {
constexpr int32_t kDescriptorListFlags = 8192;
constexpr int32_t kCloseFlags = 0x100000;
constexpr int32_t kLibraryInfo = 11;  // xoxinfo: the library, blank-padded
constexpr int32_t kMemberInfo = 12;   // xoxinfo: the member with its length
// xvxputd: where the value of a variable is found.
constexpr int32_t bind_address = 0;  // `where` is the value's address
constexpr int32_t bind_offset = 1;   // `where` is an offset into xvxput's buffer
// Notes and errors of this face.
constexpr Status bad_option = st::make(0x8001F8B7u);      // a data-set option that is not known
constexpr Status options_ignored = st::make(0x0001F8B7u);  // xoxopn: options it could not read were left out
constexpr Status late_variable = st::make(0x8001F8B8u);   // a new variable after observations were written
}  // namespace dsface

// Blank-fills the texts and sets the fixed marks (80, 96) of a cleared block.
void host_nameblock_init(DataSetNameBlock* block);
// Fields of a block.
void host_nameblock_set_library(DataSetNameBlock* block, std::string_view library);
void host_nameblock_set_member(DataSetNameBlock* block, std::string_view member);
void host_nameblock_set_label(DataSetNameBlock* block, std::string_view label);
void host_nameblock_set_type(DataSetNameBlock* block, std::string_view type);
void host_nameblock_set_quoted(DataSetNameBlock* block, const char* text, int32_t length);
std::string_view host_nameblock_library(const DataSetNameBlock* block);
std::string_view host_nameblock_member(const DataSetNameBlock* block);
std::string_view host_nameblock_label(const DataSetNameBlock* block);
int64_t host_nameblock_context(const DataSetNameBlock* block);
void host_nameblock_set_context(DataSetNameBlock* block, int64_t context);
// The marks set just before an open (104, 120, 688).
void host_nameblock_mark_open(DataSetNameBlock* block);

// The number the next automatic name DATAn takes, and taking it.
int64_t host_data_number();
int64_t host_take_data_number();

// Reads the data-set options LABEL= and TYPE= into the block (mode 2). Any other
// option is an error naming it (logged); the options read before it stay.
Status xhopt(int32_t mode, const char* options, DataSetNameBlock* block, int32_t flags);
// Forgets what xhopt read into the block.
void xyhpfre(DataSetNameBlock* block, int32_t flags);

Status xoxopn(DsHandle* handle, DataSetNameBlock* block, const char* options);
Status xoxinfo(DsHandle handle, int32_t code, DataSetInfo* info);
Status xoxclos(DsHandle handle, int32_t flags);

struct DsVarList;  // the host's descriptor list; it lives until its data set closes
Status xvxpcnt(DsHandle handle, int32_t count, int32_t flags, DsVarList** list);
Status xvxputd(DsHandle handle, DsVarList* list, const VariableDescriptor* descriptor, int32_t bind,
               uintptr_t where, int32_t length, int32_t reserved);
// Gathers the values of a list's variables (offsets are into buffer).
Status xvxput(DsHandle handle, DsVarList* list, const void* buffer);
Status xoxadd(DsHandle handle, void* record);
