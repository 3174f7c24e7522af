#pragma once
// Edits of an opened document. Each one changes the document's own records or elements, so
// everything else exports untouched, then rereads the section into the model. A paragraph
// whose text changed gets line segments from our layout.
#include "layout.hpp"

namespace norvane::engines::hwp {

struct ParaAddress {
  std::size_t sec = 0, para = 0;
  CellPath path;
};

// Positions and counts are in visible characters; they are clamped to the paragraph's text.
bool delete_text(Document& doc, const ParaAddress& at, std::size_t start, std::size_t count,
                 std::string& error);
bool insert_text(Document& doc, const ParaAddress& at, std::size_t pos, std::u16string_view text,
                 std::string& error);

// A new picture item for the picture control `control` of the paragraph, fitted inside the
// control's box with the image's proportions. `format` names the file type ("png", "jpg" …).
bool assign_picture(Document& doc, const ParaAddress& at, std::size_t control, ByteView image,
                    int width, int height, std::string_view format, std::string& error);

// The other format's bytes, and what the model could not carry there.
Bytes export_other_format(const Document& doc, std::vector<std::string>& left_out);

}  // namespace norvane::engines::hwp
