#include "art/picture_choice.h"

#include <algorithm>
#include <array>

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

void PictureChoice::offer(uint32_t type, std::span<const uint8_t> data) {
  if (front_ || !(isJpegData(data) || isPngData(data))) return;
  const bool front = type == kFrontCoverType;
  if (kept_ && !front) return;
  bytes_.assign(data.begin(), data.end());
  kept_ = true;
  front_ = front;
}

std::optional<std::vector<uint8_t>> PictureChoice::take() {
  if (!kept_) return std::nullopt;
  kept_ = front_ = false;
  return std::move(bytes_);
}

}  // namespace qv::art
