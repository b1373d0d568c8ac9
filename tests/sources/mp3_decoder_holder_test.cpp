#include "sources/mp3_decoder_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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

EqualizerSettings allAt(int32_t bands, int32_t preamp, int32_t enabled = 1) {
  EqualizerSettings s;
  s.enabled = enabled;
  s.preamp = preamp;
  s.band.fill(bands);
  return s;
}

std::vector<uint8_t> decodeWith(const std::vector<uint8_t>& bytes,
                                const EqualizerSettings& settings) {
  Mp3DecoderHolder holder;
  holder.setEqualizer(settings);
  EXPECT_TRUE(holder.create());
  return test::decodeAll(holder, bytes);
}

std::vector<int16_t> slice(const std::vector<uint8_t>& pcm, size_t from, size_t to) {
  if (to > pcm.size() || from > to) return {};
  return test::toSamples16(
      {pcm.begin() + static_cast<ptrdiff_t>(from), pcm.begin() + static_cast<ptrdiff_t>(to)});
}

// The window thread switches the equalizer while the decoding thread is between frames k - 1
// and k: the frames before k are exactly those of a decode made wholly with the old settings,
// and from frame k + 2 on (past the synthesis filter's memory of older frames) each frame is as
// loud, channel by channel, as in a decode made wholly with the new ones.
TEST(Mp3DecoderHolder, EqualizerSwitchedBetweenFramesTakesEffectFromThere) {
  EqualizerSettings lowBoost = allAt(31, 31);
  lowBoost.band[0] = 0;  // 200 Hz on the left of the CBR file up by 18 dB, 10 kHz alone
  struct Case {
    const char* fixture;
    size_t channels;
    size_t k;
    EqualizerSettings before, after;
  };
  const std::vector<Case> cases = {
      {"mp3_cbr128_stereo_44k.mp3", 2, 5, EqualizerSettings{}, allAt(31, 63)},
      {"mp3_cbr128_stereo_44k.mp3", 2, 20, lowBoost, allAt(0, 63, 0)},
      {"mp3_mpeg2_22k.mp3", 2, 8, allAt(31, 63), allAt(31, 31)},
      {"mp3_mono_44k.mp3", 1, 3, allAt(31, 31, 0), allAt(63, 31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << " switched after frame " << c.k);
    const auto bytes = test::readFixture(c.fixture);
    const auto old = decodeWith(bytes, c.before);
    const auto wholeNew = decodeWith(bytes, c.after);

    Mp3DecoderHolder holder;
    holder.setEqualizer(c.before);
    ASSERT_TRUE(holder.create());
    std::atomic<bool> switchNow{false}, switched{false}, done{false};
    std::thread window([&] {
      while (!switchNow.load()) (void)holder.getEqualizer();
      holder.setEqualizer(c.after);
      switched = true;
      while (!done.load()) (void)holder.getEqualizer();
    });
    std::vector<size_t> frameEnds{0};  // PCM bytes delivered when each frame was done
    const auto pcm = test::decodeAll(holder, bytes, 4608, 16, [&](size_t frames, size_t bytes) {
      frameEnds.push_back(bytes);
      if (frames == c.k) {
        switchNow = true;
        while (!switched.load()) std::this_thread::yield();
      }
    });
    done = true;
    window.join();

    ASSERT_EQ(pcm.size(), old.size());
    ASSERT_EQ(wholeNew.size(), old.size());
    ASSERT_GT(frameEnds.size(), c.k + 6);
    EXPECT_EQ(slice(pcm, 0, frameEnds[c.k]), slice(old, 0, frameEnds[c.k]));
    for (size_t f = c.k + 2; f + 1 < frameEnds.size(); ++f) {
      const auto got = slice(pcm, frameEnds[f], frameEnds[f + 1]);
      const auto wanted = slice(wholeNew, frameEnds[f], frameEnds[f + 1]);
      const auto unchanged = slice(old, frameEnds[f], frameEnds[f + 1]);
      double largestChange = 0;
      for (size_t ch = 0; ch < c.channels; ++ch) {
        const double level = test::rmsDecibels(got, c.channels, ch);
        EXPECT_NEAR(level, test::rmsDecibels(wanted, c.channels, ch), 0.2)
            << "frame " << f << " channel " << ch;
        largestChange =
            std::max(largestChange, std::abs(level - test::rmsDecibels(unchanged, c.channels, ch)));
      }
      // The two settings must sound apart for the comparison to mean anything.
      EXPECT_GT(largestChange, 6.0) << "frame " << f;
    }
  }
}

}  // namespace
}  // namespace qv::sources
