#pragma once
// What a source may ask of the Player it serves, and what a fill answers. The
// Player passes its client to the source's open, seek and rewind; the source
// keeps no reference to it and never sees blocks, queues or runs.

#include <cstdint>

#include "engine/player_types.h"

namespace qv::engine {

class DecoderClient {
 public:
  // Open, on the UI thread under controlLock: the format and length of what
  // the source has just opened.
  virtual void setStreamInfo(const StreamInfo& info, uint32_t totalSamples) = 0;
  // Seek or rewind, under decodeLock: the source now stands at targetSample.
  // The decoding thread drops what is queued and decodes from there.
  virtual void sought(uint32_t targetSample) = 0;

 protected:
  ~DecoderClient() = default;
};

// What one fill (or the conversion after it) answers.
enum class FillStatus {
  More,       // go on; produced may be 0
  EndOfData,  // produced is the last of the data
  Gap,        // data was lost here; what follows plays on behind it
  Failure,    // the run ends with the failure flag
};

struct FillResult {
  uint32_t produced = 0;  // bytes written at the destination
  FillStatus status = FillStatus::More;
};

}  // namespace qv::engine
