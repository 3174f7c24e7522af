#pragma once
// How HWPX elements map onto the model's paragraphs, controls and cells: one walk shared by
// the reader and by edits, so a path found in the model finds its element again.
#include <vector>

#include "model.hpp"

namespace norvane::engines::hwp {

std::vector<XmlNode*> hwpx_paras(const XmlNode& list);     // hp:p children of a section or sub-list
std::vector<XmlNode*> hwpx_controls(const XmlNode& para);  // in document order
std::vector<XmlNode*> hwpx_cells(const XmlNode& table);    // hp:tc, row by row
XmlNode* hwpx_cell_list(const XmlNode& cell);
// The text of an hp:t, its tabs and line breaks as \t and \n.
std::u16string hwpx_t_text(const XmlNode& t);  // the cell's hp:subList
Control::Kind hwpx_control_kind(const XmlNode& node);

}  // namespace norvane::engines::hwp

#include <map>

namespace norvane::engines::hwp {

std::map<std::string, std::uint16_t> hwpx_bin_ids(const XmlNode& content);
bool parse_hwpx_section(const XmlNode& part, const ReadLimits& limits,
                        const std::map<std::string, std::uint16_t>& bins, Document& doc,
                        Section& out, std::string& error);
Bytes export_hwpx_source(const HwpxSource& src);
Bytes export_hwp_source(const HwpSource& src);
// What an export to `format` left out: "1 control that HWP export does not model".
std::string unmodelled_note(std::size_t controls, std::string_view format);
void put_hwpx_line_segs(XmlNode& array, const std::string& prefix,
                        const std::vector<LineSeg>& segs);

}  // namespace norvane::engines::hwp
