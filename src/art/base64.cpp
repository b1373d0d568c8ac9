/*
 * Decodes base64 in four-character groups. Sextets accumulate in group_, and up to three bytes are
 * emitted when a group completes. A padded group ends the text.
 */
#include "art/base64.h"

namespace qv::art {

namespace {

// The 6-bit value of a character, or -1 outside the alphabet.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool Base64Decoder::feed(std::string_view text) {
  for (char c : text) {
    if (failed_) return false;
    if (ended_) {
      failed_ = true;
    } else if (c == '=') {
      // Padding only ends a group: "xx==" or "xxx=".
      failed_ = have_ < 2;
      ++padding_;
    } else {
      const int v = sextet(c);
      failed_ = v < 0 || padding_ > 0;
      // v is -1 only when failed_ has just been set, and that group is then never emitted.
      group_ = (group_ << 6) | static_cast<uint32_t>(v);
    }
    if (failed_ || ++have_ < 4) continue;
    // Example: "TQ==" packs 19 and 16 into 1232, shifts by 12 to 5046272 and emits one byte, 77.
    group_ <<= 6 * padding_;
    out_.push_back(static_cast<uint8_t>(group_ >> 16));
    if (padding_ < 2) out_.push_back(static_cast<uint8_t>(group_ >> 8));
    if (padding_ < 1) out_.push_back(static_cast<uint8_t>(group_));
    ended_ = padding_ > 0;
    group_ = 0;
    have_ = padding_ = 0;
  }
  return !failed_;
}

bool decodeBase64(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  // Rejects partial groups before any character is fed.
  if (text.size() % 4 != 0) return false;
  out.reserve(text.size() / 4 * 3);
  Base64Decoder decoder(out);
  return decoder.feed(text) && decoder.finish();
}

}  // namespace qv::art
