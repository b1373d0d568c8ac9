/*
 * Decides which offered picture to keep. Only JPEG or PNG data is accepted: the first one is kept
 * until a front cover arrives, and after that nothing more. A kept picture is held as a span into
 * a shared block, and take turns it into a standalone vector, reusing the block's storage when no
 * one else shares it.
 */
#include "art/picture_choice.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::art {

namespace {

constexpr std::array<uint8_t, 3> kJpegStart = {0xFF, 0xD8, 0xFF};
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

template <size_t N>
bool startsWith(std::span<const uint8_t> data, const std::array<uint8_t, N>& prefix) {
  return data.size() >= N && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

bool isJpegData(std::span<const uint8_t> data) {
  return startsWith(data, kJpegStart);
}

bool isPngData(std::span<const uint8_t> data) {
  return startsWith(data, kPngSignature);
}

bool PictureChoice::wants(uint32_t type, std::span<const uint8_t> data) const {
  if (front_ || !(isJpegData(data) || isPngData(data))) return false;
  // With nothing kept, any image is wanted; once one is kept, only a front cover can replace it.
  return !kept_ || type == kFrontCoverType;
}

void PictureChoice::offer(uint32_t type, std::span<const uint8_t> data) {
  if (!wants(type, data)) return;
  // wants is checked before copying, so refused data is never copied; the copy then serves as its
  // own block.
  const SharedBlock copy = std::make_shared<std::vector<uint8_t>>(data.begin(), data.end());
  offer(type, copy, *copy);
}

void PictureChoice::offer(uint32_t type, const SharedBlock& block, std::span<const uint8_t> data) {
  if (!block || !wants(type, data)) return;
  block_ = block;
  data_ = data;
  kept_ = true;
  front_ = type == kFrontCoverType;
}

std::optional<std::vector<uint8_t>> PictureChoice::take() {
  if (!kept_) return std::nullopt;
  // Clearing both flags leaves the choice empty again after take.
  kept_ = front_ = false;
  const SharedBlock block = std::move(block_);
  // If a reader still holds the block, the picture is copied out so that reader's buffer stays
  // intact.
  if (block.use_count() > 1) return std::vector<uint8_t>(data_.begin(), data_.end());
  std::vector<uint8_t>& bytes = *block;
  // memmove is used because source and target overlap in one buffer; for example, 500 bytes at
  // offset 40 of a 2000-byte block slide to offset 0, and the vector shrinks to 500.
  std::memmove(bytes.data(), data_.data(), data_.size());
  bytes.resize(data_.size());
  return std::move(bytes);
}

}  // namespace qv::art
