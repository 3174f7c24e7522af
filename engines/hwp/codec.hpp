#pragma once
// Raw deflate, as both HWP streams and ZIP entries carry it: zlib in both builds (the
// system's natively, compiled into the module in WebAssembly).
#include <string>

#include "bytes.hpp"

namespace norvane::engines::hwp {

// Inflates at most `cap` bytes; a stream that would grow past it fails instead of filling
// memory, so a small file cannot expand without bound.
bool inflate_raw(ByteView in, std::size_t cap, Bytes& out, std::string& error);
Bytes deflate_raw(ByteView in);

}  // namespace norvane::engines::hwp
