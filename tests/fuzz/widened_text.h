#pragma once
// The full-width (code page 936) form of a text, for the properties of the readers of
// numbers typed into the time fields: a person may type either form.

#include <string>

namespace fuzz {

// Every single-byte printable character in its full-width form and the space as the
// ideographic space; double-byte characters (a lead byte and the byte after it) stay.
inline std::string widened(const std::string& text) {
    constexpr unsigned char FirstLeadByte = 0x80;
    constexpr char FirstWidened = '!';
    constexpr char LastWidened = '~';
    constexpr unsigned char FullWidthLead = 0xA3;
    constexpr unsigned char FullWidthOffset = 0x80;
    constexpr unsigned char IdeographicSpace[] = {0xA1, 0xA1};
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= FirstLeadByte) {
            out += c;
            if (at + 1 < text.size()) {
                out += text[++at];
            }
        } else if (c >= FirstWidened && c <= LastWidened) {
            out += static_cast<char>(FullWidthLead);
            out += static_cast<char>(static_cast<unsigned char>(c) + FullWidthOffset);
        } else if (c == ' ') {
            out.append(reinterpret_cast<const char*>(IdeographicSpace), sizeof IdeographicSpace);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace fuzz
