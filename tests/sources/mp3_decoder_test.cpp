/*
 * These tests check the MP3 decoder wrapper at each level. The equalizer's slider positions become
 * per-subband fixed-point gains, and mad_fixed_t samples become packed little-endian PCM of 8, 16,
 * 24 or 32 bits. Mp3Decoder::decode reports how much input it consumed and how much output it
 * produced, and it carries a frame's samples over when the output block is too small.
 * Mp3DecoderHolder runs whole fixtures, which are compared with a plain libmad loop, measured for
 * loudness with the equalizer on, and fed noise and cut-off files.
 */
#include "sources/mp3_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sources/mp3_test_support.h"

namespace qv::sources {
namespace {

using engine::EqualizerSettings;

// Builds settings with every band slider at `bands` and the preamp at `preamp`. Position 31 is
// neutral, 0 is the top and 63 is the bottom, as the positionToDecibels checks below show.
EqualizerSettings allAt(int32_t bands, int32_t preamp, int32_t enabled = 1) {
  EqualizerSettings s;
  s.enabled = enabled;
  s.preamp = preamp;
  s.band.fill(bands);
  return s;
}

// A new decoder starts at unity in every subband. Each case then sets a single gain for all 32
// subbands, because all the bands share one position.
TEST(Mp3Gains, PositionsToSubbandGains) {
  auto decoder = Mp3Decoder::create();
  ASSERT_TRUE(decoder);
  for (int32_t k = 0; k < kSubbandCount; ++k) EXPECT_EQ(decoder->gain(k), kUnityGain);

  struct Case {
    const char* what;
    EqualizerSettings settings;
    int32_t gain;
  };
  // The gains follow from the unity value 0x10000000 and the dB asked for. For -40 dB, 0x10000000
  // * 0.01 = 2684354.56 rounds to 2684355. For -20 dB, * 0.1 gives 26843545.6, which rounds to
  // 26843546. A band at 0 with the preamp at 0 asks for +40 dB, but the expected value is the +18
  // dB gain.
  const std::vector<Case> cases = {
      {"all neutral", allAt(31, 31), 0x10000000},
      {"+40 dB asked, +18 dB given", allAt(0, 0), 2132258619},
      {"-40 dB", allAt(63, 63), 2684355},
      {"preamp -20 dB alone", allAt(31, 63), 26843546},
  };
  for (const auto& c : cases) {
    decoder->computeSubbandGains(c.settings);
    for (int32_t k = 0; k < kSubbandCount; ++k) EXPECT_EQ(decoder->gain(k), c.gain) << c.what;
  }
  // Each position moves 40/63 dB, so position 31 is not exactly in the middle of the scale; the
  // offset it would leave is pinned to 0 dB.
  EXPECT_DOUBLE_EQ(positionToDecibels(0), 20.0);
  EXPECT_DOUBLE_EQ(positionToDecibels(31), 0.0);
  EXPECT_NEAR(positionToDecibels(30), 20.0 - 30 * 40.0 / 63.0, 1e-12);
  EXPECT_NEAR(positionToDecibels(63), -20.0, 1e-12);
}

// The enabled flag does not stop the gains from being computed. It only decides what equalizerOn
// reports.
TEST(Mp3Gains, BandsScaleTheirSubbandsAndTheSwitchIsTaken) {
  auto decoder = Mp3Decoder::create();
  ASSERT_TRUE(decoder);
  EqualizerSettings s = allAt(31, 31, 0);
  s.band[0] = 0;   // band 1: subband 0
  s.band[6] = 63;  // band 7: subbands 6 and 7
  s.band[9] = 0;   // band 10: subbands 20 to 31
  decoder->computeSubbandGains(s);
  EXPECT_FALSE(decoder->equalizerOn());
  const int32_t boost = gainFromDecibels(20.0);
  const int32_t cut = gainFromDecibels(-20.0);
  for (int32_t k = 0; k < kSubbandCount; ++k) {
    // Band 1 maps to subband 0 alone, band 7 to subbands 6 and 7, and band 10 to everything from
    // subband 20 up. Every other subband stays at unity.
    const int32_t expected = k == 0 || k >= 20 ? boost : (k == 6 || k == 7) ? cut : kUnityGain;
    EXPECT_EQ(decoder->gain(k), expected) << "subband " << k;
  }
  s.enabled = 1;
  decoder->computeSubbandGains(s);
  EXPECT_TRUE(decoder->equalizerOn());
}

// mad_fixed_t holds 28 fraction bits, so one 16-bit step is 0x2000 and one 24-bit step is 0x20.
// Output is little-endian: signed for 16, 24 and 32 bits, offset by 0x80 for 8 bits. A 32-bit
// sample is the 24-bit value with a zero low byte.
TEST(Mp3ConvertSamples, RoundsClipsAndPacks) {
  struct Case {
    const char* what;
    int bits;
    mad_fixed_t left;
    std::vector<uint8_t> expected;
  };
  // Rounding adds half a step before truncating. So +0x1000 becomes 1 at 16 bits, 0x0FFF becomes
  // 0, and -0x1000 rises to 0. Values at or beyond full scale clip to the extreme codes.
  const std::vector<Case> cases = {
      {"16: full scale clips", 16, 0x10000000, {0xFF, 0x7F}},
      {"16: far above clips", 16, 0x7FFFFFFF, {0xFF, 0x7F}},
      {"16: minus full scale", 16, -0x10000000, {0x00, 0x80}},
      {"16: far below clips", 16, INT32_MIN, {0x00, 0x80}},
      {"16: half a step rounds up", 16, 0x1000, {0x01, 0x00}},
      {"16: just under half rounds down", 16, 0x0FFF, {0x00, 0x00}},
      {"16: minus half a step", 16, -0x1000, {0x00, 0x00}},
      {"8: silence", 8, 0, {0x80}},
      {"8: full scale", 8, 0x10000000, {0xFF}},
      {"8: minus full scale", 8, -0x10000000, {0x00}},
      {"24: full scale", 24, 0x10000000, {0xFF, 0xFF, 0x7F}},
      {"24: minus full scale", 24, -0x10000000, {0x00, 0x00, 0x80}},
      {"24: half a step", 24, 0x10, {0x01, 0x00, 0x00}},
      {"32: full scale, low byte zero", 32, 0x10000000, {0x00, 0xFF, 0xFF, 0x7F}},
      {"32: minus one step", 32, -0x20, {0x00, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    // One extra 0xEE byte sits after the expected output and must survive, so any write past the
    // sample shows up.
    std::vector<uint8_t> out(c.expected.size() + 1, 0xEE);
    convertSamples(&c.left, nullptr, 1, c.bits, out.data());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.expected) << c.what;
    EXPECT_EQ(out.back(), 0xEE) << c.what << ": wrote past one mono sample";
  }
  // Stereo is interleaved left then right. Frame 0 is +full and -full scale. Frame 1 is 0 and
  // 0x2000, one 16-bit step, which packs as 01 00.
  const mad_fixed_t left[2] = {0x10000000, 0};
  const mad_fixed_t right[2] = {-0x10000000, 0x2000};
  std::vector<uint8_t> out(8);
  convertSamples(left, right, 2, 16, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00}));
}

class Mp3Decode : public ::testing::Test {
 protected:
  void SetUp() override {
    cbr_ = test::readFixture("mp3_cbr128_stereo_44k.mp3");
    ASSERT_GT(cbr_.size(), 2000u);
    decoder_ = Mp3Decoder::create();
    ASSERT_TRUE(decoder_);
  }
  Mp3DecodeResult decode(const uint8_t* in, size_t inLength, size_t capacity, int bits = 16,
                         bool halfRate = false) {
    // Filling with 0xEE lets the tests see which bytes decode left untouched.
    out_.assign(capacity, 0xEE);
    return decoder_->decode(in, inLength, out_.data(), capacity, produced_, consumed_, bits,
                            halfRate);
  }
  // PCM of the first two frames, decoded in roomy blocks by a fresh decoder.
  std::vector<uint8_t> reference(size_t frames) {
    // A 4608-byte block holds one stereo 16-bit frame exactly (1152 * 4), so every call should
    // return FrameDone.
    auto fresh = Mp3Decoder::create();
    std::vector<uint8_t> pcm;
    size_t pos = 0;
    for (size_t i = 0; i < frames; ++i) {
      std::vector<uint8_t> block(4608);
      size_t produced = 0, consumed = 0;
      EXPECT_EQ(fresh->decode(cbr_.data() + pos, cbr_.size() - pos, block.data(), block.size(),
                              produced, consumed, 16, false),
                Mp3DecodeResult::FrameDone);
      pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(produced));
      pos += consumed;
    }
    return pcm;
  }

  std::vector<uint8_t> cbr_;
  std::unique_ptr<Mp3Decoder> decoder_;
  std::vector<uint8_t> out_;
  // Both start at 99 so a test can tell that decode really wrote zeros.
  size_t produced_ = 99, consumed_ = 99;
};

TEST_F(Mp3Decode, BlockSmallerThanOneSampleFrameCarriesTheWholeFrameOver) {
  // Three bytes cannot hold even one 4-byte stereo sample. The whole first frame is still decoded
  // and consumed, and all 1152 of its samples are held pending.
  EXPECT_EQ(decode(cbr_.data(), cbr_.size(), 3), Mp3DecodeResult::OutputFull);
  EXPECT_EQ(produced_, 0u);
  // 144 * 128000 / 44100 = 417.96, and an unpadded frame takes the whole part, 417.
  EXPECT_EQ(consumed_, 417u);  // first frame: 128 kbit/s, 44.1 kHz, unpadded
  EXPECT_EQ(decoder_->pendingSamples(), 1152u);
  EXPECT_EQ(out_, std::vector<uint8_t>(3, 0xEE));

  // Null input with samples pending drains them: 1152 * 4 = 4608 bytes. The byte after them stays
  // 0xEE.
  EXPECT_EQ(decode(nullptr, 0, 8000), Mp3DecodeResult::FrameDone);
  EXPECT_EQ(produced_, 1152u * 4);
  EXPECT_EQ(consumed_, 0u);
  EXPECT_EQ(decoder_->pendingSamples(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(out_.begin(), out_.begin() + 4608), reference(1));
  EXPECT_EQ(out_[4608], 0xEE);
}

TEST_F(Mp3Decode, CarriedOverSamplesThenTheNextFrameInOneBlock) {
  std::vector<uint8_t> pcm;
  // 1000 bytes is 250 four-byte samples, which leaves 902 of the frame pending.
  EXPECT_EQ(decode(cbr_.data(), cbr_.size(), 1000), Mp3DecodeResult::OutputFull);
  EXPECT_EQ(produced_, 1000u);
  EXPECT_EQ(decoder_->pendingSamples(), 1152u - 250);
  pcm.insert(pcm.end(), out_.begin(), out_.end());
  const size_t next = consumed_;

  // Input given while samples are pending: they go first, then the frame behind them.
  EXPECT_EQ(decode(cbr_.data() + next, cbr_.size() - next, 10000), Mp3DecodeResult::FrameDone);
  // 902 * 4 = 3608 bytes of carried samples, plus 4608 for the next frame, is 8216, which fits in
  // 10000.
  EXPECT_EQ(produced_, (1152u - 250) * 4 + 1152 * 4);
  EXPECT_EQ(consumed_, 418u);  // the second frame is padded
  pcm.insert(pcm.end(), out_.begin(), out_.begin() + static_cast<ptrdiff_t>(produced_));
  EXPECT_EQ(pcm, reference(2));
}

TEST_F(Mp3Decode, NoInputAndNothingPendingNeedsMoreInput) {
  // Both a null pointer and a zero length count as no input.
  EXPECT_EQ(decode(nullptr, 0, 4608), Mp3DecodeResult::NeedMoreInput);
  EXPECT_EQ(decode(cbr_.data(), 0, 4608), Mp3DecodeResult::NeedMoreInput);
  EXPECT_EQ(produced_, 0u);
  EXPECT_EQ(consumed_, 0u);
  // A frame without libmad's eight guard bytes behind it is not whole yet.
  EXPECT_EQ(decode(cbr_.data(), 417 + 7, 4608), Mp3DecodeResult::NeedMoreInput);
  EXPECT_EQ(decode(cbr_.data(), 417 + 8, 4608), Mp3DecodeResult::FrameDone);
}

TEST_F(Mp3Decode, SampleWidthsChannelsAndHalfRate) {
  struct Case {
    const char* fixture;
    int bits;
    bool halfRate;
    size_t bytes;
  };
  const std::vector<Case> cases = {
      {"mp3_cbr128_stereo_44k.mp3", 8, false, 1152 * 2},
      {"mp3_cbr128_stereo_44k.mp3", 24, false, 1152 * 6},
      {"mp3_cbr128_stereo_44k.mp3", 32, false, 1152 * 8},
      {"mp3_cbr128_stereo_44k.mp3", 16, true, 576 * 4},
      {"mp3_mono_44k.mp3", 16, false, 1152 * 2},
      {"mp3_mpeg2_22k.mp3", 16, false, 576 * 4},
      {"mp3_mpeg25_8k.mp3", 16, false, 576 * 2},
      {"mp1_silence_44k.mp1", 16, false, 384 * 2},
      {"mp2_silence_44k.mp2", 16, false, 1152 * 4},
  };
  for (const auto& c : cases) {
    const auto bytes = test::readFixture(c.fixture);
    auto decoder = Mp3Decoder::create();
    std::vector<uint8_t> out(20000, 0xEE);
    size_t produced = 0, consumed = 0;
    EXPECT_EQ(decoder->decode(bytes.data(), bytes.size(), out.data(), out.size(), produced,
                              consumed, c.bits, c.halfRate),
              Mp3DecodeResult::FrameDone)
        << c.fixture << " " << c.bits;
    EXPECT_EQ(produced, c.bytes) << c.fixture << " " << c.bits;
    // The byte just after the output must still be the 0xEE fill.
    EXPECT_EQ(out[produced], 0xEE) << c.fixture << " " << c.bits;
    if (c.bits == 32) {
      for (size_t i = 0; i < produced; i += 4) ASSERT_EQ(out[i], 0) << "low byte at " << i;
    }
  }
}

TEST_F(Mp3Decode, UnsupportedSampleWidthIsFatal) {
  // A width of 12 is refused before anything is decoded, so nothing is produced or consumed.
  EXPECT_EQ(decode(cbr_.data(), cbr_.size(), 4608, 12), Mp3DecodeResult::FatalError);
  EXPECT_EQ(produced_, 0u);
  EXPECT_EQ(consumed_, 0u);
}

// Whole fixtures through the holder with the equalizer off match libmad's own loop exactly.
TEST(Mp3DecodeWhole, EqualizerOffMatchesPlainLibmad) {
  const std::vector<const char*> fixtures = {"mp3_cbr128_stereo_44k.mp3", "mp3_vbr_xing_44k.mp3",
                                             "mp3_mpeg2_22k.mp3",         "mp3_mpeg25_8k.mp3",
                                             "mp3_mono_44k.mp3",          "mp2_silence_44k.mp2",
                                             "mp1_silence_44k.mp1"};
  for (const char* name : fixtures) {
    const auto bytes = test::readFixture(name);
    const auto expected = test::plainLibmadDecode(bytes);
    ASSERT_GT(expected.size(), 5000u) << name;
    // A block of 1000 bytes is not a whole number of frames, so samples carry over between calls.
    // The output must still match exactly.
    for (const size_t block : {size_t{4608}, size_t{1000}}) {
      Mp3DecoderHolder holder;
      ASSERT_TRUE(holder.create());
      EXPECT_EQ(test::toSamples16(test::decodeAll(holder, bytes, block)), expected)
          << name << " in blocks of " << block;
    }
  }
  // Switched off, the equalizer leaves the samples alone whatever its positions say.
  const auto bytes = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  Mp3DecoderHolder holder;
  // Both extremes at once, with the switch off, must still change nothing.
  holder.setEqualizer(allAt(0, 63, 0));
  ASSERT_TRUE(holder.create());
  EXPECT_EQ(test::toSamples16(test::decodeAll(holder, bytes)), test::plainLibmadDecode(bytes));
}

// Loudness change of each channel, in dB, when `settings` is applied.
std::vector<double> levelChange(const char* fixture, const EqualizerSettings& settings) {
  const auto bytes = test::readFixture(fixture);
  // The channel count comes from the first four bytes. A shorter file, or one with no valid header
  // there, fails the test and yields an empty result.
  const auto first =
      bytes.size() >= 4 ? parseFrameHeader(frameHeaderWord(bytes.data())) : std::nullopt;
  EXPECT_TRUE(first) << fixture;
  if (!first) return {};
  const auto channels = static_cast<size_t>(first->channels);
  Mp3DecoderHolder plain, shaped;
  shaped.setEqualizer(settings);  // before create: the next decoder takes it
  EXPECT_TRUE(plain.create());
  EXPECT_TRUE(shaped.create());
  const auto before = test::toSamples16(test::decodeAll(plain, bytes));
  const auto after = test::toSamples16(test::decodeAll(shaped, bytes));
  EXPECT_EQ(before.size(), after.size());
  std::vector<double> change;
  // The difference in RMS level is taken for each channel of the interleaved 16-bit samples
  // separately.
  for (size_t ch = 0; ch < channels; ++ch) {
    change.push_back(test::rmsDecibels(after, channels, ch) -
                     test::rmsDecibels(before, channels, ch));
  }
  return change;
}

TEST(Mp3Equalizer, PreampBottomLowersEveryLayoutByTwentyDecibels) {
  for (const char* fixture : {"mp3_cbr128_stereo_44k.mp3", "mp3_vbr_xing_44k.mp3",
                              "mp3_mpeg2_22k.mp3", "mp3_mpeg25_8k.mp3", "mp3_mono_44k.mp3"}) {
    // Preamp 63 is -20 dB and the bands are neutral. The change must hold for MPEG-1, 2 and 2.5,
    // for VBR and for mono.
    for (double db : levelChange(fixture, allAt(31, 63))) EXPECT_NEAR(db, -20.0, 0.2) << fixture;
  }
}

TEST(Mp3Equalizer, LowestBandRaisesALowToneAndLeavesAHighOne) {
  EqualizerSettings s = allAt(31, 31);
  s.band[0] = 0;
  // At 44.1 kHz each of the 32 subbands is about 689 Hz wide. So 200 Hz falls in subband 0, which
  // band 1 raises, while 10 kHz lies far above it.
  const auto change = levelChange("mp3_cbr128_stereo_44k.mp3", s);  // 200 Hz left, 10 kHz right
  ASSERT_EQ(change.size(), 2u);
  // Band 1 at position 0 asks for +20 dB, but about +18 dB is expected, the same level the all-top
  // case gives.
  EXPECT_NEAR(change[0], 18.0, 0.3);
  EXPECT_NEAR(change[1], 0.0, 0.2);
}

// libmad state that the decode calls are given bad data must never take the process down;
// the sanitizer build checks every byte written.
TEST(Mp3DecodeRobustness, GarbageTruncationAndBoostedNoise) {
  // A fixed seed makes the noise the same on every run.
  std::mt19937 random(1234);
  std::vector<uint8_t> noise(65536);
  for (auto& b : noise) b = static_cast<uint8_t>(random());
  // Valid-looking headers every few hundred bytes so libmad really decodes noise.
  for (size_t at = 0; at + 4 < noise.size(); at += 397) {
    noise[at] = 0xFF;
    noise[at + 1] = 0xFB;
    noise[at + 2] = at % 2 ? 0x90 : 0xE4;
  }
  Mp3DecoderHolder holder;
  holder.setEqualizer(allAt(0, 0));  // largest gains on noise exercise the saturation
  ASSERT_TRUE(holder.create());
  test::decodeAll(holder, noise);
  // This run uses 7-byte blocks, which splits every frame across many calls.
  test::decodeAll(holder, noise, 7, 24);

  const auto cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  // Heads of 0 to 2989 bytes, in steps of 61, are each decoded from a reset holder.
  for (size_t cut = 0; cut < 3000; cut += 61) {
    const std::vector<uint8_t> head(cbr.begin(), cbr.begin() + static_cast<ptrdiff_t>(cut));
    holder.reset();
    test::decodeAll(holder, head);
  }
  // The truncated fixture: four whole frames, the fifth is cut short.
  holder.setEqualizer(EqualizerSettings{});
  holder.reset();
  // Four whole stereo frames at 16 bits is 4 * 1152 * 4 bytes. The cut fifth frame adds nothing.
  EXPECT_EQ(test::decodeAll(holder, test::readFixture("mp3_truncated.mp3")).size(), 4u * 1152 * 4);
}

}  // namespace
}  // namespace qv::sources
