#include "sources/mp3_decoder_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sources/mp3_test_support.h"

namespace qv::sources {
namespace {

using engine::EqualizerSettings;

TEST(Mp3DecoderHolder, SettingsAreKeptWithAndWithoutADecoder) {
  Mp3DecoderHolder holder;
  EXPECT_EQ(holder.getEqualizer(), EqualizerSettings{});
  EXPECT_FALSE(holder.hasDecoder());

  EqualizerSettings s;
  s.enabled = 1;
  s.preamp = 10;
  s.band[3] = 50;
  holder.setEqualizer(s);
  EXPECT_EQ(holder.getEqualizer(), s);
  holder.reset();  // nothing to reset: stays without a decoder
  EXPECT_FALSE(holder.hasDecoder());
  ASSERT_TRUE(holder.create());
  EXPECT_TRUE(holder.hasDecoder());
  EXPECT_EQ(holder.getEqualizer(), s);
  holder.destroy();
  EXPECT_FALSE(holder.hasDecoder());
  holder.destroy();
  EXPECT_EQ(holder.getEqualizer(), s);
}

TEST(Mp3DecoderHolder, WithoutADecoderDecodeIsFatalAndTouchesNothing) {
  const auto bytes = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  Mp3DecoderHolder holder;
  std::vector<uint8_t> out(4608, 0xEE);
  size_t produced = 7, consumed = 7;
  EXPECT_EQ(holder.decode(bytes.data(), bytes.size(), out.data(), out.size(), produced, consumed,
                          16, false),
            Mp3DecodeResult::FatalError);
  EXPECT_EQ(produced, 0u);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(out, std::vector<uint8_t>(4608, 0xEE));
  // The file source's answer to a fatal error - reset, skip a byte - ends at the data's end.
  EXPECT_TRUE(test::decodeAll(holder, bytes).empty());
}

TEST(Mp3DecoderHolder, ResetDiscardsPendingSamples) {
  const auto bytes = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  Mp3DecoderHolder holder;
  ASSERT_TRUE(holder.create());
  std::vector<uint8_t> out(4608);
  size_t produced = 0, consumed = 0;
  ASSERT_EQ(
      holder.decode(bytes.data(), bytes.size(), out.data(), 100, produced, consumed, 16, false),
      Mp3DecodeResult::OutputFull);
  holder.reset();
  EXPECT_EQ(holder.decode(nullptr, 0, out.data(), out.size(), produced, consumed, 16, false),
            Mp3DecodeResult::NeedMoreInput);
  EXPECT_EQ(produced, 0u);
}

// The window thread changes the equalizer while the decoding thread decodes, resets, destroys
// and recreates; the holder's lock keeps the two apart.
TEST(Mp3DecoderHolder, EqualizerChangesWhileDecoding) {
  const auto bytes = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  const size_t expectedBytes = test::plainLibmadDecode(bytes).size() * 2;
  Mp3DecoderHolder holder;
  ASSERT_TRUE(holder.create());
  std::atomic<bool> done{false};
  std::thread window([&] {
    EqualizerSettings s;
    for (int32_t i = 0; !done.load(); ++i) {
      s.enabled = i % 2;
      s.preamp = i % 64;
      s.band[i % 10] = (i * 7) % 64;
      holder.setEqualizer(s);
      (void)holder.getEqualizer();
    }
  });
  for (int run = 0; run < 6; ++run) {
    EXPECT_EQ(test::decodeAll(holder, bytes, 1000).size(), expectedBytes) << "run " << run;
    if (run % 2) {
      holder.destroy();
      ASSERT_TRUE(holder.create());
    } else {
      holder.reset();
    }
  }
  done = true;
  window.join();
}

}  // namespace
}  // namespace qv::sources
