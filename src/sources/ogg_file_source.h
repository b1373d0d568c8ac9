#pragma once
// Ogg Vorbis files as a source of the Player: recognised by Tremor, decoded
// straight into the output blocks, seekable to the sample.

#include <cstdint>
#include <string>

#include "engine/player.h"
#include "engine/source.h"
#include "sources/ogg_file_decoder.h"

namespace qv::sources {

class OggFileSource : public engine::Source {
 public:
  explicit OggFileSource(engine::Player& player) : player_(player) {}
  engine::SourceKind kind() const override { return engine::SourceKind::OggVorbis; }
  void addFilePatterns(std::vector<std::u16string>& patterns) const override {
    patterns.push_back(u"*.ogg");
  }
  bool open(const std::u16string& path) override;
  engine::DecodeResult decodeLoop() override;
  bool seek(int32_t ms) override;
  void rewind() override;
  void close() override;

 private:
  // The least room a read decodes into; a block is handed on once less is free.
  uint32_t minimumRoom() const;
  engine::FillResult fill(uint8_t* destination, uint32_t space, uint32_t minimum);

  engine::Player& player_;
  // Open while this is the Player's current source. The decoding thread reads
  // through it under decodeLock; the UI thread seeks under the same lock and
  // opens and closes it only while no run is alive.
  OggFileDecoder decoder_;
};

}  // namespace qv::sources
