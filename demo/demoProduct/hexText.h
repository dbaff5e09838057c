// Lower-case hexadecimal text of bytes, and back.
#ifndef STAND_IN_DEMO_HEX_TEXT_H
#define STAND_IN_DEMO_HEX_TEXT_H

#include <string>
#include <vector>

namespace standIn::demo {

std::string toHex(const unsigned char* bytes, std::size_t count);
// False for odd length or a character that is no hex digit.
bool fromHex(const std::string& text, std::vector<unsigned char>& bytes);

}  // namespace standIn::demo

#endif
