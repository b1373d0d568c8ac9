#pragma once
// Which of the pictures a media file holds is shown, and what counts as one.
//
// Thread: one thread at a time.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::art {

// The picture type ID3v2 and FLAC picture blocks give a front cover.
inline constexpr uint32_t kFrontCoverType = 3;

bool isJpegData(std::span<const uint8_t> data);
bool isPngData(std::span<const uint8_t> data);

// Keeps the first front cover, or else the first picture, of those offered.
// Data that is neither JPEG nor PNG (a GIF, a link) is passed over.
class PictureChoice {
 public:
  void offer(uint32_t type, std::span<const uint8_t> data);
  // A front cover was kept: nothing later can replace it.
  bool settled() const { return front_; }
  std::optional<std::vector<uint8_t>> take();

 private:
  std::vector<uint8_t> bytes_;
  bool kept_ = false;
  bool front_ = false;
};

}  // namespace qv::art
