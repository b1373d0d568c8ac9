#pragma once
// The step bookkeeping every conversion stream shares: the plain PCM copy in
// the platform and the decoders in the codec module both build on it, so the
// two agree on how held-back PCM and whole blocks are handled.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/codec_stream.h"

namespace qv::platform::codec_steps {

// Output PCM waiting for destination space: kept in order, taken from the front.
class HeldPcm {
 public:
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size() - start_); }
  void clear() {
    bytes_.clear();
    start_ = 0;
  }
  void append(const uint8_t* data, size_t n) { bytes_.insert(bytes_.end(), data, data + n); }
  // Moves up to space bytes to destination; returns how many.
  uint32_t deliver(uint8_t* destination, uint32_t space) {
    uint32_t n = std::min(space, size());
    if (n == 0) return 0;
    std::memcpy(destination, bytes_.data() + start_, n);
    start_ += n;
    if (start_ == bytes_.size()) clear();
    return n;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
};

// Shared step bookkeeping: the header's destination, filled from the front.
struct Output {
  ConversionHeader& header;
  HeldPcm& held;
  void put(const uint8_t* data, size_t n) {
    uint32_t room = header.destinationLength - header.destinationUsed;
    if (n == 0) return;
    auto direct = static_cast<uint32_t>(std::min<size_t>(room, n));
    if (direct > 0) std::memcpy(header.destination + header.destinationUsed, data, direct);
    header.destinationUsed += direct;
    held.append(data + direct, n - direct);
  }
};

inline bool checkHeader(const ConversionHeader& header) {
  return (header.source || header.sourceLength == 0) &&
         (header.destination || header.destinationLength == 0);
}

// Whole blocks of a step, as a count of bytes.
inline uint32_t wholeBlocks(uint32_t bytes, uint32_t blockAlign) {
  return bytes - bytes % blockAlign;
}

class StreamBase : public ConversionStream {
 public:
  bool prepare(ConversionHeader& header) override {
    if (header.prepared || !checkHeader(header)) return false;
    header.prepared = true;
    return true;
  }
  bool unprepare(ConversionHeader& header) override {
    if (!header.prepared) return false;
    header.prepared = false;
    return true;
  }
  uint32_t heldBytes() const override { return held_.size(); }

 protected:
  // Starts a step: checks the header and moves held-back PCM out first.
  bool begin(ConversionHeader& header) {
    if (!header.prepared || !checkHeader(header)) return false;
    header.sourceUsed = 0;
    header.destinationUsed = held_.deliver(header.destination, header.destinationLength);
    return true;
  }
  // Source bytes in whole blocks of blockBytes whose blockOutput bytes each fit.
  uint32_t sourceBytesFitting(uint32_t outputBytes, uint32_t blockBytes,
                              uint64_t blockOutput) const {
    if (outputBytes <= held_.size() || blockOutput == 0) return 0;
    uint64_t blocks = (outputBytes - held_.size()) / blockOutput;
    uint64_t bytes = blocks * blockBytes;
    return bytes > UINT32_MAX ? UINT32_MAX - UINT32_MAX % blockBytes : static_cast<uint32_t>(bytes);
  }

  HeldPcm held_;
};

}  // namespace qv::platform::codec_steps
