// The pictures of a printer environment (environment_images.h).
#include "destinations/printer/document/environment_images.h"

#include <cstring>
#include <string>

#include "destinations/generic/include/engine/sizes.h"
#include "destinations/generic/include/gendoc/escape_codes.h"
#include "destinations/generic/include/gendoc/gen_refs.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/image_reference.h"
#include "host/graphics/device_default_picture.h"
#include "host/stores/filerefs.h"
#include "host/graphics/image_module.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"

namespace {
// Turns an image slot's style text into a picture file, its measured size and a short encoded
// reference. pso_resolve_image clears the slot's former picture and calls pso_load_image, which
// parses the text, finds and measures the file, falls back to the default picture when that fails,
// and registers a record under a handle. Each PsoEnvImage holds its record, path and handle until
// pso_drop_image gives them back. The class set-up has to store the offset before an environment's
// images are reached.
constexpr int32_t kTable = 580;
constexpr int32_t kUnreadable = 500;
constexpr int32_t kDefaultUnreadable = 501;
constexpr int32_t kWebRefused = 585;
// The position in this list is the index into PsoEnvData::images, so slot 14 uses images[2]. The
// slots environment.cpp marks as images must agree with it, because pso_resolve_image indexes with
// the result directly.
constexpr int32_t kImageSlots[kPsoImageSlots] = {3, 4, 14};

// The file a reference names; empty when it names none that can be read here.
std::string file_of(const ImageReference& r) {
  if (r.source == ImageSource::path) return r.name;
  if (r.source == ImageSource::fileref && r.name.size() <= 8) {
    // The name is padded with blanks to eight characters and has no terminator: ABC is looked up
    // as ABC and five blanks. A longer name never gets here and yields an empty path.
    char fileref[8];
    std::memset(fileref, ' ', sizeof fileref);
    std::memcpy(fileref, r.name.data(), r.name.size());
    std::string path;
    if (!failed(xxrpath(fileref, &path))) return path;
  }
  if (r.source == ImageSource::entry && r.name == kDefaultImage.substr(6)) return host_default_picture();
  return {};  // catalog entries hold no other pictures here
}

RefusedImages* refused_of(PageGlobals* g) {
  if (!g || !g->document) return nullptr;
  PsoDocData* d = pso_doc(g->document);
  // The list is made at the first refusal and kept in the document's data, so its environments
  // share it.
  if (!d->refused_images) d->refused_images = new (std::nothrow) RefusedImages;
  return d->refused_images;
}

// Reports a refused text once; false when the default picture cannot stand in.
bool refuse(PageGlobals* g, std::string_view text, int32_t message) {
  RefusedImages* refused = refused_of(g);
  const bool is_default = text == kDefaultImage;
  // Without a list nothing is logged, yet the result still tells the caller whether to try the
  // default picture.
  if (refused && refused->first_time(text))
    xpmlog(kTable, is_default ? kDefaultUnreadable : message, {std::string(text)});
  return !is_default;
}

// A missing or non-positive resolution becomes 150, so the size calculation always gets a positive
// one.
int32_t image_resolution(const PageGlobals* g) { return g && g->res_mean > 0 ? g->res_mean : 150; }


int32_t g_offset = -1;
}  // namespace

void pso_env_set_offset(int32_t offset) { g_offset = offset; }

PsoEnvData* pso_env(Object* environment) {
  return reinterpret_cast<PsoEnvData*>(reinterpret_cast<char*>(environment) + sizeof(Object) + g_offset);
}

int32_t pso_image_index(int32_t slot) {
  for (int32_t k = 0; k < kPsoImageSlots; ++k)
    if (kImageSlots[k] == slot) return k;
  return -1;
}

void pso_resolve_image(Object* env, EnvironmentData* e, int32_t slot, AttributeItem& out) {
  const int16_t id = out.id;
  // Set before any early return, so a slot without a picture ends as an empty text under its own
  // id.
  out = item_text(id, "");
  PsoEnvImage& image = pso_env(env)->images[pso_image_index(slot)];
  // Needed here as well as in pso_load_image: a slot that no longer holds text returns before
  // loading and would keep its old picture.
  pso_drop_image(env->pool, image);
  const AttributeItem& in = e->specified[slot];
  if (in.type != ty::text) return;
  if (pso_load_image(e->globals, env->pool, in.text_view(), image))
    out = item_text(id, std::string_view(image.reference, sizeof image.reference));
}

bool pso_load_image(PageGlobals* g, Pool* pool, std::string_view text, PsoEnvImage& image) {
  pso_drop_image(pool, image);
  const char escape = g && g->escapes ? static_cast<char>(g->escapes->escape_char) : 0;
  auto measure = [&](std::string_view t, bool across) {
    int32_t flags = 0;
    return get_measure(g, t.data(), size32(t.size()), across ? 0 : -1, &flags);
  };
  ImageReference r = read_image_reference(text, escape, "", measure);
  if (r.name.empty()) return false;
  int32_t w = 0, h = 0;
  std::string file;
  // At most two passes: a refused text is replaced by the default, and refuse returns false for
  // the default itself, which ends the loop.
  for (;;) {
    if (r.source == ImageSource::refused_web) {
      if (!refuse(g, text, kWebRefused)) return false;
    } else {
      file = file_of(r);
      if (!file.empty() && !failed(host_image_size(file, &w, &h))) break;
      if (!refuse(g, text, kUnreadable)) return false;
    }
    const ImageReference asked = r;
    text = kDefaultImage;
    r = read_image_reference(text, 0, "", measure);
    // The default picture takes over the mode and size asked for, so it is laid out by the same
    // request as the picture it replaces.
    r.mode = asked.mode, r.width = asked.width, r.height = asked.height;
  }
  const ImageSize size = image_display_size(r.mode, w, h, r.width, r.height, image_resolution(g));
  image.record = static_cast<ImageRecord*>(pool_alloc(pool, sizeof(ImageRecord)));
  image.path = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(file.size()) + 1));
  if (image.record && image.path) {
    std::memcpy(image.path, file.data(), file.size());
    *image.record = ImageRecord{size.width, size.height, r.width > 0 ? r.width : 0, r.height > 0 ? r.height : 0,
                                w, h, 0, r.mode, image.path};
    image.handle = gen_ref_add_image(image.record);
  }
  // The handle is still zero if either allocation or the registration failed; whatever was
  // obtained is then given back.
  if (!image.handle) {
    pso_drop_image(pool, image);
    return false;
  }
  image.reference[0] = esc::introducer;
  image.reference[1] = esc::image;
  image.reference[2] = esc::reference_colon;
  // Three lead bytes leave 16 of the 19 for the encoded handle.
  set_encoded(image.reference + 3, image.handle);
  return true;
}

void pso_drop_image(Pool* pool, PsoEnvImage& image) {
  // The handle is forgotten first, while the record it was registered with still exists. Clearing
  // the struct at the end makes a second drop harmless.
  if (image.handle) gen_ref_forget_image(image.handle);
  if (image.record) pool_free(pool, image.record);
  if (image.path) pool_free(pool, image.path);
  image = PsoEnvImage{};
}

void pso_release_images(Object* env) {
  for (PsoEnvImage& image : pso_env(env)->images) pso_drop_image(env->pool, image);
}
