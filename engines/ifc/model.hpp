// Triangle meshes of an IFC model's building elements, in the model's world coordinates
// (metres, z up), one mesh per element with its express id and GlobalId.
#pragma once

#include <cstdint>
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
};

struct ModelMeshes {
  std::vector<ElementMesh> elements;
};

// Empty on success, else the reason the model was refused.
std::string buildMeshes(const StepFile& file, ModelMeshes& out, const MeshLimits& limits = {});

// Reads the text and builds its meshes.
std::string meshIfc(std::string_view text, ModelMeshes& out);

// The meshes as one little-endian buffer: u32 count, then per element u32 express id,
// u32 float count n, 24 bytes of GlobalId (zero padded), n position floats, n normal floats.
std::vector<std::uint8_t> encodeMeshes(const ModelMeshes& meshes);

}  // namespace norvane::ifc
