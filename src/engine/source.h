#pragma once
// One source kind of the Player (MP3, Ogg Vorbis, WAV, plug-ins): how it opens a
// path, decodes into the Player's output blocks, seeks, rewinds and closes. The
// Player holds one object per kind, in the order open tries them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/player_types.h"

namespace qv::engine {

class Source {
 public:
  virtual ~Source() = default;
  virtual SourceKind kind() const = 0;

  // UI thread, under controlLock, with every source closed. On success the source
  // has filled the Player's stream info and total samples.
  virtual bool open(const std::u16string& path) = 0;
  // Decoding thread, once the output is open.
  virtual DecodeResult decodeLoop() = 0;
  // UI thread, under controlLock and decodeLock; ms lies inside the source. A
  // success calls Player::sourceSought with the sample reached.
  virtual bool seek(int32_t ms) = 0;
  // Decoding thread at the end of a run, under decodeLock: back to the start.
  virtual void rewind() = 0;
  // UI thread, under controlLock, with no run alive; whatever the current kind.
  virtual void close() = 0;

  // Bits per sample of the PCM the source delivers.
  virtual uint32_t bitsPerSample() const { return 16; }
  // Decoding thread, under controlLock, as the output opens for a run.
  virtual void runStarting() {}
  // Decoding thread, when a run ends (no Player lock).
  virtual void runEnded() {}
  // Decoding thread, under decodeLock, when it acknowledges a seek.
  virtual void resetAfterSeek() {}
  // UI thread, any state, no Player lock.
  // Adds the file-name patterns of the files this kind opens (for listing
  // folders; open still decides).
  virtual void addFilePatterns(std::vector<std::u16string>&) const {}
  virtual void setEqualizer(const EqualizerSettings&) {}
};

}  // namespace qv::engine
