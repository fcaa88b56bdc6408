// The pictures a printer document places itself (placed_images.h).
#include "destinations/printer/document/placed_images.h"

#include <cstdio>
#include <new>

#include "destinations/printer/document/document.h"

// Creates the document's picture list on first use, holds records and file paths in it, and
// empties it before freeing it. A failed allocation gives null, and the next call tries again.
PlacedImages* pso_placed_images(PsoDocData* d) {
  if (!d->placed_images) d->placed_images = new (std::nothrow) PlacedImages;
  return d->placed_images;
}

void PlacedImages::drop_all(Pool* pool) {
  for (PsoEnvImage& image : images_) pso_drop_image(pool, image);
  images_.clear();
  // A failed removal is ignored, so one missing file does not stop the rest.
  for (const std::string& file : files_) std::remove(file.c_str());
  files_.clear();
}

void pso_keep_graph_file(Object* doc, std::string path) {
  PlacedImages* placed = pso_placed_images(pso_doc(doc));
  if (!placed) {
    std::remove(path.c_str());  // no room to remember it: it goes now
    return;
  }
  placed->keep_file(std::move(path));
}

void pso_drop_placed_images(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->placed_images) return;
  // The class declares no destructor, so delete alone would leave the picture files on disk.
  d->placed_images->drop_all(doc->pool);
  delete d->placed_images;
  d->placed_images = nullptr;
}
