// libFuzzer entry for Ogg Vorbis files: the bytes as a file opened and played
// through the Ogg source on the offline device, then through the decoder
// alone with a seek into the middle. An opened stream has a format the output
// can take, reads stay inside the room given, and the device gets whole
// sample frames. Inputs are kept small (-max_len), so a play is short.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_play.h"
#include "sources/ogg_file_decoder.h"
#include "sources/ogg_file_source.h"
#include "util/utf.h"

namespace {

using namespace qv;
using fuzz::fail;

// Reads a few blocks, checking each answer against the room it was given.
void readSome(sources::OggFileDecoder& decoder, int reads) {
  std::vector<uint8_t> room(sources::OggFileDecoder::kMinimumReadSpace * 4);
  for (int i = 0; i < reads; ++i) {
    uint32_t produced = 0;
    const auto result = decoder.read(room.data(), static_cast<uint32_t>(room.size()), produced);
    if (produced > room.size()) fail("read beyond its room");
    if ((result == sources::OggReadResult::Decoded) != (produced > 0)) fail("read result");
    if (result == sources::OggReadResult::EndOfStream || result == sources::OggReadResult::Error)
      return;
  }
}

void decodeAlone(const std::string& path) {
  sources::OggFileDecoder decoder;
  if (!decoder.open(util::fromUtf8(path))) return;
  sources::OggStreamInfo info;
  if (!decoder.info(info) || info.channels < 1 || info.rate <= 0) fail("opened without a format");
  if (decoder.frameRoom() == 0 || decoder.frameRoom() > sources::OggFileDecoder::kMinimumReadSpace)
    fail("frame room");
  readSome(decoder, 4);
  const int64_t length = decoder.length();
  if (length < 0) fail("negative length");
  if (length > 0 && decoder.seekToSample(length / 2)) readSome(decoder, 2);
  (void)decoder.tell();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("input.ogg", data, size);
  static fuzz::FuzzPlayer player([] {
    std::vector<std::unique_ptr<engine::Source>> kinds;
    kinds.push_back(std::make_unique<sources::OggFileSource>());
    return kinds;
  });
  const fuzz::Played run = player.play(path);
  if (run.opened && (run.info.channels < 1 || run.info.sampleRate <= 0))
    fail("opened without a format");
  if (run.partialFrames) fail("partial PCM frame");
  decodeAlone(path);
  return 0;
}
