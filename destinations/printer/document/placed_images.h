// What a printer document keeps for the pictures it places itself: the
// picture records of its `image` events (a region draws what it holds only
// when its layout ends, so they live as long as the document) and the
// picture files it wrote for graphs, removed with it.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "destinations/printer/document/environment_images.h"
#include "host/classes/methods.h"

// The pictures the document's `image` events placed (each keeps its place)
// and the picture files it wrote for them, removed with it.
class PlacedImages {
 public:
  PsoEnvImage& add() { return images_.emplace_back(PsoEnvImage{}); }
  void keep_file(std::string path) { files_.push_back(std::move(path)); }
  void drop_all(Pool* pool);

 private:
  std::deque<PsoEnvImage> images_;
  std::vector<std::string> files_;
};

// The document's list, made on first use; null without memory.
struct PsoDocData;
PlacedImages* pso_placed_images(PsoDocData* d);
// Keeps a picture file the document wrote, to be removed at its delete.
void pso_keep_graph_file(Object* doc, std::string path);
// Gives back the document's placed pictures and removes its picture files (its delete).
void pso_drop_placed_images(Object* doc);
