// Headers that claim sample rates no device plays, through the decode tool:
// every source kind refuses the file or ends the run cleanly, in little memory.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/little_endian.h"

namespace qv::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected,
// over the page with its checksum field set to 0.
uint32_t oggCrc(const Bytes& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= uint32_t{byte} << 24;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// An Ogg Vorbis file whose identification header (alone on the first page)
// claims another sample rate, with the page checksum made right again.
Bytes oggWithRate(const std::string& fixture, uint32_t rate) {
  Bytes file = readFileBytes(fixturePath(fixture));
  constexpr size_t kSegmentCountAt = 26, kCrcAt = 22, kRateInPacket = 12;
  const size_t packetAt = 27 + file.at(kSegmentCountAt);
  size_t pageBytes = packetAt;
  for (size_t i = 0; i < file.at(kSegmentCountAt); ++i) pageBytes += file.at(27 + i);
  util::storeU32(&file.at(packetAt + kRateInPacket), rate);
  util::storeU32(&file.at(kCrcAt), 0);
  util::storeU32(
      &file.at(kCrcAt),
      oggCrc(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(pageBytes))));
  return file;
}

// A plain PCM WAV file whose format chunk claims another rate.
Bytes wavWithRate(const std::string& fixture, uint32_t rate) {
  Bytes file = readFileBytes(fixturePath(fixture));
  constexpr size_t kRateAt = 24, kBytesPerSecondAt = 28;
  util::storeU32(&file.at(kRateAt), rate);
  util::storeU32(&file.at(kBytesPerSecondAt), rate * 4);
  return file;
}

TEST(FormatLimitDecodeTool, RatesNoDeviceTakesEndCleanlyInLittleMemory) {
  struct Case {
    const char* name;
    Bytes bytes;
    int exitCode;  // 1: no source opens it; 2: the run ends with the failure flag
  };
  const Case cases[] = {
      {"Ogg at 2147483647 Hz", oggWithRate("ogg_stereo_44k.ogg", 2147483647), 2},
      {"Ogg at 1 GHz", oggWithRate("ogg_stereo_44k.ogg", 1000000000), 2},
      {"Ogg at 768001 Hz", oggWithRate("ogg_mono_8k.ogg", 768001), 2},
      {"WAV at 2147483647 Hz", wavWithRate("wav_pcm16_stereo_8k.wav", 2147483647), 1},
  };
  constexpr int64_t kMemoryLimitKb = 64 * 1024;
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = folder.path() + "claim.bin";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    const std::string output = folder.path() + "out.wav";
    ToolRun run = runProgram("quorvane-decode", input + " " + output);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_GT(run.peakMemoryKb, 0);
    EXPECT_LT(run.peakMemoryKb, kMemoryLimitKb);
    Bytes written = readFileBytes(output);
    EXPECT_LE(written.size(), 44u);  // nothing played
  }
}

// The edit itself: writing the file's own rate back, checksum included, gives
// the file unchanged, so the edited files differ in their rate alone.
TEST(FormatLimitDecodeTool, TheRateEditChangesNothingElse) {
  EXPECT_EQ(oggWithRate("ogg_stereo_44k.ogg", 44100),
            readFileBytes(fixturePath("ogg_stereo_44k.ogg")));
}

}  // namespace
}  // namespace qv::test
