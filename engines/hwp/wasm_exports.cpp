// Memory for the page to place bytes in; everything else is the C interface of capi.cpp.
#include <cstdlib>

#include "capi.hpp"

NV_EXPORT void* nv_alloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
NV_EXPORT void nv_free(void* pointer) { std::free(pointer); }
