#include "platform/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "audio_test_blocks.h"
#include "support/temp_folder.h"

namespace qv::platform {
namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}
uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
std::string tag(const std::vector<uint8_t>& bytes, size_t at) {
  return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

class WavWriter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.created()); }
  std::string path() const { return folder.path() + "out.wav"; }
  ::qv::test::TempFolder folder;
};

TEST_F(WavWriter, WritesTheCanonicalHeaderAndTheSamples) {
  const PcmFormat format = makePcmFormat(2, 44100, 16);
  WavFileWriter writer;
  ASSERT_TRUE(writer.open(path()));
  const uint8_t first[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t second[] = {9, 10, 11, 12};
  ASSERT_TRUE(writer.write(format, first, sizeof first));
  ASSERT_TRUE(writer.write(format, second, sizeof second));
  EXPECT_EQ(writer.dataBytes(), 12u);
  ASSERT_TRUE(writer.close());
  EXPECT_FALSE(writer.isOpen());

  auto file = readFile(path());
  ASSERT_EQ(file.size(), 44u + 12u);
  EXPECT_EQ(tag(file, 0), "RIFF");
  EXPECT_EQ(le32(file, 4), 36u + 12u);
  EXPECT_EQ(tag(file, 8), "WAVE");
  EXPECT_EQ(tag(file, 12), "fmt ");
  EXPECT_EQ(le32(file, 16), 16u);
  EXPECT_EQ(le16(file, 20), kWaveFormatPcm);
  EXPECT_EQ(le16(file, 22), 2);
  EXPECT_EQ(le32(file, 24), 44100u);
  EXPECT_EQ(le32(file, 28), 176400u);
  EXPECT_EQ(le16(file, 32), 4);
  EXPECT_EQ(le16(file, 34), 16);
  EXPECT_EQ(tag(file, 36), "data");
  EXPECT_EQ(le32(file, 40), 12u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()),
            std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(WavWriter, PadsOddDataOutsideTheDataSize) {
  WavFileWriter writer;
  ASSERT_TRUE(writer.open(path(), makePcmFormat(1, 8000, 8)));
  const uint8_t samples[] = {0x80, 0x81, 0x82};
  ASSERT_TRUE(writer.write(makePcmFormat(1, 8000, 8), samples, sizeof samples));
  ASSERT_TRUE(writer.close());
  auto file = readFile(path());
  ASSERT_EQ(file.size(), 44u + 4u);
  EXPECT_EQ(le32(file, 4), 36u + 4u);
  EXPECT_EQ(le32(file, 40), 3u);
  EXPECT_EQ(file.back(), 0);
}

TEST_F(WavWriter, RefusesAChangeOfFormat) {
  WavFileWriter writer;
  ASSERT_TRUE(writer.open(path(), makePcmFormat(2, 44100, 16)));
  const uint8_t samples[] = {1, 2, 3, 4};
  EXPECT_FALSE(writer.write(makePcmFormat(1, 44100, 16), samples, sizeof samples));
  EXPECT_FALSE(writer.write(makePcmFormat(2, 44100, 16), samples, sizeof samples));
  EXPECT_FALSE(writer.close());
}

TEST_F(WavWriter, CannotCreateInAMissingFolder) {
  WavFileWriter writer;
  EXPECT_FALSE(writer.open(folder.path() + "missing/out.wav"));
  EXPECT_FALSE(writer.isOpen());
}

TEST_F(WavWriter, RecordsWhatAnOfflineDevicePlays) {
  const PcmFormat format = makePcmFormat(2, 22050, 16);
  test::TestBlocks blocks({16, 32, 8});
  test::BlockRecorder recorder;
  WavFileWriter writer;
  ASSERT_TRUE(writer.open(path()));
  {
    OfflineAudioOptions options;
    options.sink = writer.sink();
    auto backend = makeOfflineAudioBackend(options);
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(backend->open(format, recorder.callback(), device), AudioOpenResult::Ok);
    for (size_t i = 0; i < blocks.size(); ++i) device->write(blocks[i]);
    ASSERT_TRUE(recorder.waitFor(blocks.size()));
  }
  ASSERT_TRUE(writer.close());
  auto file = readFile(path());
  ASSERT_EQ(file.size(), 44u + 56u);
  EXPECT_EQ(le32(file, 24), 22050u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), blocks.bytes());
}

}  // namespace
}  // namespace qv::platform
