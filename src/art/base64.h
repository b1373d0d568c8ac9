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

// The same for a text that arrives in pieces, appended to out as each
// four-character group completes.
class Base64Decoder {
 public:
  explicit Base64Decoder(std::vector<uint8_t>& out) : out_(out) {}
  // False once the text so far cannot be base64.
  bool feed(std::string_view text);
  // Whether the text fed ended with a whole group.
  bool finish() const { return !failed_ && have_ == 0; }

 private:
  std::vector<uint8_t>& out_;
  uint32_t group_ = 0;
  int have_ = 0;        // characters of the present group
  int padding_ = 0;     // '=' in the present group
  bool ended_ = false;  // a padded group came: nothing may follow
  bool failed_ = false;
};

}  // namespace qv::art
