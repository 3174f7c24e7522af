// The IFC engine's C interface for WebAssembly: a model is opened, then its meshes are
// taken a batch at a time. Each call's result (encoded meshes, or a refusal's message)
// waits in the output slot until the next call.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "ifc/model.hpp"

#define NV_EXPORT extern "C" __attribute__((used, visibility("default")))

namespace {
std::vector<std::uint8_t> output;
std::unique_ptr<norvane::ifc::MeshStream> stream;

void say(const std::string& text) { output.assign(text.begin(), text.end()); }
}  // namespace

NV_EXPORT void* nv_alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
NV_EXPORT void nv_free(void* pointer) { std::free(pointer); }
NV_EXPORT const std::uint8_t* nv_output_ptr() { return output.data(); }
NV_EXPORT std::size_t nv_output_len() { return output.size(); }
NV_EXPORT void nv_output_release() { std::vector<std::uint8_t>().swap(output); }

// 1 when the model was read (the bytes may be freed then), 0 with the reason it was refused.
NV_EXPORT int nv_ifc_open(const std::uint8_t* bytes, std::size_t length) {
  stream.reset();
  norvane::ifc::StepFile file;
  std::string error = norvane::ifc::readStep(std::string_view(reinterpret_cast<const char*>(bytes), length), file);
  if (!error.empty()) {
    say(error);
    return 0;
  }
  stream = std::make_unique<norvane::ifc::MeshStream>(std::move(file));
  output.clear();
  return 1;
}

// How many elements' meshes the output holds (0 at the end), or -1 with the refusal's reason.
NV_EXPORT int nv_ifc_next(int max) {
  if (!stream) return 0;
  norvane::ifc::ModelMeshes meshes;
  if (stream->next(meshes, max > 0 ? static_cast<std::size_t>(max) : 1)) {
    output = norvane::ifc::encodeMeshes(meshes);
    return static_cast<int>(meshes.elements.size());
  }
  int status = stream->error().empty() ? 0 : -1;
  if (status < 0) say(stream->error());
  else output.clear();
  stream.reset();
  return status;
}

NV_EXPORT void nv_ifc_close() { stream.reset(); }
