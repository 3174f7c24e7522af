// Triangle meshes of an IFC model's building elements, in the model's world coordinates
// (metres, z up), one mesh per element with its express id and GlobalId.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "step.hpp"

namespace norvane::ifc {

struct ElementMesh {
  std::uint32_t expressId = 0;
  std::string globalId;
  std::string type;
  // Unindexed triangles: three floats a vertex, a flat normal for each vertex.
  std::vector<float> positions;
  std::vector<float> normals;
};

struct MeshLimits {
  std::size_t maxLoopPoints = 100'000;
  std::size_t maxFloats = 64u << 20;
  std::size_t maxDepth = 32;
  // Shared representations may fan out at every level: the work, not only the depth, is capped.
  std::size_t maxItemVisits = 5'000'000;
};

struct ModelMeshes {
  std::vector<ElementMesh> elements;
};

// Empty on success, else the reason the model was refused.
std::string buildMeshes(const StepFile& file, ModelMeshes& out, const MeshLimits& limits = {});

// The meshes of a model a few elements at a time, so the first can be shown early.
class MeshStream {
 public:
  explicit MeshStream(StepFile file, const MeshLimits& limits = {});
  ~MeshStream();
  // The next elements with geometry, at most `max`, in file order; false at the end or on
  // a refusal (then `error` says why and `out` is empty).
  bool next(ModelMeshes& out, std::size_t max);
  const std::string& error() const { return error_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string error_;
};

// Reads the text and builds its meshes.
std::string meshIfc(std::string_view text, ModelMeshes& out);

// The meshes as one little-endian buffer: u32 count, then per element u32 express id,
// u32 float count n, 24 bytes of GlobalId (zero padded), n position floats, n normal floats.
std::vector<std::uint8_t> encodeMeshes(const ModelMeshes& meshes);

}  // namespace norvane::ifc
