#pragma once
// The SDL device's timing rules, as small functions a test can table, and a
// backend whose lost-device limits a test can shorten.

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/audio/audio_device.h"

namespace qv::platform {

// SDL's buffer in frames for a sample rate: the power of two at or above
// about 85 ms (4096 at 44.1 and 48 kHz), so about 100 ms at any rate. SDL's
// PulseAudio driver asks the server to hold no more than one buffer, so this
// is what rides out a busy moment of SDL's thread; pause and seek still
// answer within it.
uint32_t sdlBufferFrames(uint32_t sampleRate);

// A running device that has not asked for data for afterPull, with data
// waiting, is taken for lost: SDL's PulseAudio driver does not always notice a
// server that died and simply stops pulling. A loaded machine can hold SDL's
// thread off for well over a second, so the limit is generous. The first pull
// after a start may wait for the server to fill its buffer, so it is allowed
// longer.
struct SdlStallLimits {
  std::chrono::milliseconds afterPull{5000};
  std::chrono::milliseconds firstPull{6000};
};

// Whether a device whose last pull (or start) was sinceLastPull ago is stalled.
bool sdlPullOverdue(std::chrono::steady_clock::duration sinceLastPull, bool pulledSinceStart,
                    const SdlStallLimits& limits);

// makeSdlAudioBackend with other limits (tests).
std::unique_ptr<AudioBackend> makeSdlAudioBackend(const SdlStallLimits& limits);

}  // namespace qv::platform
