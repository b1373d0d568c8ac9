#pragma once
// Which of the pictures a media file holds is shown, and what counts as one.
//
// Thread: one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qv::art {

// The picture type ID3v2 and FLAC picture blocks give a front cover.
inline constexpr uint32_t kFrontCoverType = 3;

bool isJpegData(std::span<const uint8_t> data);
bool isPngData(std::span<const uint8_t> data);

// A block read from a file that a picture lies in. The choice keeps the
// block it takes instead of copying the picture out, so a large picture is
// held once; a reader starts a fresh block once the choice holds its last.
using SharedBlock = std::shared_ptr<std::vector<uint8_t>>;

// Keeps the first front cover, or else the first picture, of those offered.
// Data that is neither JPEG nor PNG (a GIF, a link) is passed over.
class PictureChoice {
 public:
  // data is copied when kept.
  void offer(uint32_t type, std::span<const uint8_t> data);
  // data lies inside *block, which is kept (not copied) with it.
  void offer(uint32_t type, const SharedBlock& block, std::span<const uint8_t> data);
  // A front cover was kept: nothing later can replace it.
  bool settled() const { return front_; }
  // Whether block is the one the kept picture lies in.
  bool holds(const SharedBlock& block) const { return block && block == block_; }
  // The kept picture's bytes, moved to the front of its block when no one
  // else holds the block.
  std::optional<std::vector<uint8_t>> take();

 private:
  bool wants(uint32_t type, std::span<const uint8_t> data) const;

  SharedBlock block_;
  std::span<const uint8_t> data_;  // inside *block_
  bool kept_ = false;
  bool front_ = false;
};

}  // namespace qv::art
