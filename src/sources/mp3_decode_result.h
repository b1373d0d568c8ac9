#pragma once
// Outcome of one MP3 decode call; kept apart so that holders of the decoder need no libmad header.

#include <cstdint>

namespace qv::sources {

enum class Mp3DecodeResult : int32_t {
  FrameDone = 0,          // a frame, or the carried-over samples, fully delivered
  NeedMoreInput = 1,      // the input does not hold a whole frame
  OutputFull = 2,         // samples remain pending; call again with a new block and no input
  RecoverableError = -1,  // skip a byte and look for the next frame
  FatalError = -2,        // reset the decoder, then skip a byte
};

}  // namespace qv::sources
