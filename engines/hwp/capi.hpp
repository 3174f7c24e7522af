#pragma once
// The engine's C interface, the same natively and in WebAssembly: documents by handle, one
// output slot read right after each call, layouts as JSON. Paths name a paragraph as
// section, paragraph, then control, cell and paragraph for each table cell on the way.
#include <cstddef>
#include <cstdint>

#define NV_EXPORT extern "C" __attribute__((used, visibility("default")))

NV_EXPORT const std::uint8_t* nv_output_ptr();
NV_EXPORT std::size_t nv_output_len();

// A handle above 0, or 0 with the error's message in the output.
NV_EXPORT int nv_hwp_open(const std::uint8_t* bytes, std::size_t length);
NV_EXPORT void nv_hwp_close(int doc);
NV_EXPORT int nv_hwp_page_count(int doc);
NV_EXPORT int nv_hwp_section_count(int doc);
// 1 with the text (UTF-8, at most `limit` characters) in the output, 0 when there is no such
// paragraph.
NV_EXPORT int nv_hwp_para_text(int doc, const std::int32_t* path, int path_length, int limit);
// Up to `count` paragraphs from the one the path names onwards in its list, stopping at the
// first missing one: how many were read, with each one's length in UTF-16 units (32-bit,
// little-endian) followed by all their texts as one UTF-8 run in the output.
NV_EXPORT int nv_hwp_para_texts(int doc, const std::int32_t* path, int path_length, int count,
                                int limit);
// Paragraphs in the list that holds the paragraph the path names (whether it exists or not); -1
// when none.
NV_EXPORT int nv_hwp_list_para_count(int doc, const std::int32_t* path, int path_length);
NV_EXPORT int nv_hwp_page_of_para(int doc, int sec, int para);
NV_EXPORT int nv_hwp_page_layout(int doc, int page);
NV_EXPORT int nv_hwp_render_page_svg(int doc, int page);
NV_EXPORT int nv_hwp_delete_text(int doc, const std::int32_t* path, int path_length, int start,
                                 int count);
NV_EXPORT int nv_hwp_insert_text(int doc, const std::int32_t* path, int path_length, int pos,
                                 const char* utf8, std::size_t length);
NV_EXPORT int nv_hwp_assign_picture(int doc, const std::int32_t* path, int path_length, int control,
                                    const std::uint8_t* image, std::size_t length, int width,
                                    int height, const char* format, std::size_t format_length);
// 0 HWP, 1 HWPX: 1 with the bytes in the output; then nv_hwp_export_notes gives what was left out.
NV_EXPORT int nv_hwp_export(int doc, int format);
NV_EXPORT int nv_hwp_export_notes(int doc);
