// The pictures of a printer environment (its page background and the images
// before and after an element): each a reference read from the style, the
// picture read and sized, and an image reference the page flow draws. A
// picture that cannot be read is reported once per text and the default
// picture takes its place; a web address is refused.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/environment.h"

constexpr int32_t kPsoImageSlots = 3;  // slots 3, 4 and 14

struct PsoEnvImage {
  ImageRecord* record;
  uint64_t handle;
  char* path;
  char reference[19];
};

// The printer level of an environment.
struct PsoEnvData {
  PsoEnvImage images[kPsoImageSlots];
};

PsoEnvData* pso_env(Object* environment);
// Where the printer level begins in an environment (set by the class set-up).
void pso_env_set_offset(int32_t offset);
// The image slot's index (0 to 2), -1 for another slot.
int32_t pso_image_index(int32_t slot);
// Resolves one image slot into `out` (an empty text when there is no picture).
void pso_resolve_image(Object* env, EnvironmentData* e, int32_t slot, AttributeItem& out);
// Reads an image reference (a style's picture text, "FILEREF:name" and the
// like) into `image`, its record taken from `pool`: false when there is no
// picture to draw (nothing named, or neither it nor the default picture can
// be read). A picture that cannot be read is reported once per text and the
// default picture stands in.
struct Pool;
struct PageGlobals;
bool pso_load_image(PageGlobals* g, Pool* pool, std::string_view text, PsoEnvImage& image);
// Gives back what pso_load_image took (nothing when it holds nothing).
void pso_drop_image(Pool* pool, PsoEnvImage& image);
// Gives back the pictures of an environment.
void pso_release_images(Object* env);
