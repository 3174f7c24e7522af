// The IFC engine's C interface for WebAssembly: one call meshes a whole model; its result
// (the encoded meshes, or the refusal's message) waits in the output slot until the next call.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ifc/model.hpp"

#define NV_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {
std::vector<std::uint8_t> output;
}

NV_EXPORT void* nv_alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
NV_EXPORT void nv_free(void* pointer) { std::free(pointer); }
NV_EXPORT const std::uint8_t* nv_output_ptr() { return output.data(); }
NV_EXPORT std::size_t nv_output_len() { return output.size(); }

// 1 with the meshes in the output, 0 with the reason the model was refused.
NV_EXPORT int nv_ifc_mesh(const std::uint8_t* bytes, std::size_t length) {
  norvane::ifc::ModelMeshes meshes;
  std::string error = norvane::ifc::meshIfc(std::string_view(reinterpret_cast<const char*>(bytes), length), meshes);
  if (!error.empty()) {
    output.assign(error.begin(), error.end());
    return 0;
  }
  output = norvane::ifc::encodeMeshes(meshes);
  return 1;
}

NV_EXPORT void nv_output_release() { std::vector<std::uint8_t>().swap(output); }
