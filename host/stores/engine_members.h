// The library-member calls of host/stores/libraries.h for a library served by an
// engine (host/stores/library_engine.h). Internal to the library services.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"

// The engine library a descriptor's library names, or null (the default engine).
const EngineLibrary* engine_of(const MemberDescriptor& member);
// The engine's member name of a descriptor (upper case, blank-padded).
EngineMemberName engine_member_name(const MemberDescriptor& member);

// The members of an engine library after *after, at most `portion` (0: all).
Status engine_members(const EngineLibrary& library, std::string_view type, bool extended, int32_t portion,
                      std::string* after, std::vector<MemberEntry>* out);
Status engine_exists(const EngineLibrary& library, const MemberDescriptor& member);
Status engine_delete(const EngineLibrary& library, const MemberDescriptor& member);
Status engine_rename(const EngineLibrary& library, const MemberDescriptor& from, const MemberDescriptor& to);
Status engine_label(const EngineLibrary& library, const MemberDescriptor& member, std::string_view label);
