#pragma once
// One source kind of the Player (MP3, Ogg Vorbis, WAV, plug-ins): how it opens
// a path, fills free space with PCM, seeks, rewinds and closes. The Player
// holds one object per kind, in the order open tries them, and owns the
// decoding loop: it takes the blocks, calls fill (and convert) for their free
// space, scales, hands them on, acts on seeks and stops, and ends the run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/decoder_client.h"
#include "engine/player_types.h"

namespace qv::engine {

class Source {
 public:
  virtual ~Source() = default;
  virtual SourceKind kind() const = 0;

  // Under controlLock, with every source of its set closed: on the UI thread,
  // or on the decoding thread for the song that follows without a gap. On
  // success the source has given the client its stream info and total samples.
  virtual bool open(const std::u16string& path, DecoderClient& client) = 0;
  // UI thread, under controlLock and decodeLock; ms lies inside the source. A
  // success tells the client the sample reached.
  virtual bool seek(int32_t ms, DecoderClient& client) = 0;
  // Decoding thread at the end of a run, under decodeLock: back to the start.
  virtual void rewind(DecoderClient& client) = 0;
  // UI thread, under controlLock, with no run alive; whatever the current kind.
  // Also on the decoding thread for a source it opened for the song that
  // follows, and once the song that followed it is heard.
  virtual void close() = 0;

  // Another object of this kind, able to hold a second file while this one
  // holds the first (the song that follows without a gap); none when the kind
  // plays one file at a time. Made once, at the Player's creation.
  virtual std::unique_ptr<Source> makeSibling() const { return nullptr; }

  // Bits per sample of the PCM the source delivers.
  virtual uint32_t bitsPerSample() const { return 16; }
  // Whether the Player's preamplifier scales this source's PCM (not for
  // sources that shape their own sound).
  virtual bool takesPreamp() const { return true; }

  // Decoding thread, under controlLock, as the output opens for a run.
  virtual void runStarting() {}
  // Decoding thread, under decodeLock, each time decoding starts: at the start
  // of a run and again when a seek during the final drain resumes it. Blocks
  // hold blockCapacity bytes. False ends the run with the failure flag.
  virtual bool startDecoding(uint32_t /*blockCapacity*/) { return true; }
  // A block is handed on once fewer bytes than this are free; the default
  // hands it on after every pass.
  virtual uint32_t handOnBelow() const { return UINT32_MAX; }
  // Decoding thread, under decodeLock: fills the free space of a block (space
  // bytes at destination) or reads what convert will turn into PCM.
  virtual FillResult fill(uint8_t* destination, uint32_t space) = 0;
  // Decoding thread, after decodeLock is released, following a fill that
  // answered More: the conversion step on what is then free of the block.
  virtual FillResult convert(uint8_t* /*destination*/, uint32_t /*space*/) { return {}; }
  // Decoding thread, under decodeLock, when it acts on a seek: what the source
  // buffered for the old place goes.
  virtual void resetAfterSeek() {}
  // Decoding thread, when a run ends (no Player lock).
  virtual void runEnded() {}

  // UI thread, any state, no Player lock.
  // Adds the file-name patterns of the files this kind opens (for listing
  // folders; open still decides).
  virtual void addFilePatterns(std::vector<std::u16string>&) const {}
  virtual void setEqualizer(const EqualizerSettings&) {}
};

}  // namespace qv::engine
