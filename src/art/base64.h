#pragma once
// Base64 (the standard alphabet, '=' padding) as Ogg Vorbis comments store
// pictures in.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv::art {

// Replaces out with the decoded bytes; false for a character outside the
// alphabet, misplaced padding or a length that is not a whole number of
// four-character groups.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out);

}  // namespace qv::art
