// The sound follows the equalizer window: a 60 Hz tone on the left and a
// 10 kHz tone on the right, played through the offline device.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "app/resources.h"
#include "dialogs/equalizer_window.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/device_services.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_system.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/headless_ui.h"
#include "support/temp_folder.h"
#include "util/utf.h"

using namespace qv;
using namespace qv::platform;

namespace {

// Level in dB (full scale) of one channel over the middle half of the samples.
double levelDb(const std::vector<uint8_t>& pcm, int channel) {
  // Four bytes a frame: two 16-bit little-endian samples, left then right.
  const size_t frames = pcm.size() / 4;
  double sum = 0;
  size_t n = 0;
  // Skips the first and last quarters, so the tones' onset and ending do not weigh in.
  for (size_t f = frames / 4; f < frames * 3 / 4; ++f, ++n) {
    const size_t at = f * 4 + static_cast<size_t>(channel) * 2;
    // Rebuilds the signed sample and scales it to the range -1 to 1.
    const double s = static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8)) / 32768.0;
    sum += s * s;
  }
  // Mean square in dB. The 1e-20 keeps the log finite on silence, and no frames at all give -200.
  return n == 0 ? -200.0 : 10.0 * std::log10(sum / static_cast<double>(n) + 1e-20);
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    OfflineAudioOptions audio;
    // The offline device delivers PCM through this sink; the mutex guards pcm_, which playToTheEnd
    // reads.
    audio.sink = [this](const PcmFormat&, const uint8_t* data, uint32_t size) {
      std::lock_guard lock(pcmMutex_);
      pcm_.insert(pcm_.end(), data, data + size);
    };
    player_ =
        engine::Player::create({makeOfflineAudioBackend(audio), sources::makeStandardSources({})});
    ASSERT_TRUE(player_);
    // State-change messages land in messages_, where playToTheEnd waits for the stop.
    player_->setNotifyWindow(&messages_);
    ASSERT_TRUE(player_->open(util::fromUtf8(test::fixturePath("mp3_60hz_10khz_stereo_44k.mp3"))));
  }
  void TearDown() override {
    if (player_) player_->close();
  }

  std::vector<uint8_t> playToTheEnd() {
    {
      std::lock_guard lock(pcmMutex_);
      // Clears the last run's PCM and pending messages, so the result and the wait cover this play
      // only.
      pcm_.clear();
    }
    messages_.take();
    EXPECT_TRUE(player_->play());
    const auto stopped = [](const PostedMessage& m) {
      // The test treats a state change with first == 0 as playback stopped.
      return m.message == engine::MsgStateChanged && m.first == 0;
    };
    EXPECT_TRUE(messages_.waitFor(stopped, 30000));
    std::lock_guard lock(pcmMutex_);
    // Returns a copy taken under the lock.
    return pcm_;
  }

  test::HeadlessUi ui_;
  test::TempFolder folder_;
  MessageQueue messages_;
  std::mutex pcmMutex_;
  std::vector<uint8_t> pcm_;
  std::unique_ptr<engine::Player> player_;
};

TEST_F(SoundTest, LoweringThe60HzBandLowersTheLowToneAlone) {
  ASSERT_TRUE(dialogs::registerEqualizerClass(app::kProgramIconId));
  dialogs::EqualizerSetup setup;
  setup.player = player_.get();
  setup.presetPath = folder_.path16() + u"preset.eql";
  setup.screen = screenSize();
  setup.bar = *app::softKeyBar(app::kEqualizerBarId);
  setup.addPreset = *app::dialogTemplate(app::kAddPresetDialogId);
  ASSERT_TRUE(dialogs::openEqualizer(setup));
  pumpMessages();
  const dialogs::EqualizerView& view = *dialogs::equalizerView();
  const Rect window = windowRect(view.window);
  auto stylus = [&](StylusPhase phase, int x, int y) {
    injectStylus(phase, {window.left + x, window.top + y});
    pumpMessages();
  };

  // Played with the equalizer as the fixture's player starts.
  const std::vector<uint8_t> before = playToTheEnd();
  ASSERT_GT(before.size(), 100000u);

  // Switch the equalizer on, then drag the 60 Hz slider (x = 41) to its bottom
  // and past it.
  stylus(StylusPhase::Down, 5, view.layout.panel.bottom + 5);
  stylus(StylusPhase::Up, 5, view.layout.panel.bottom + 5);
  // x = 41 is column 1, the first band. A drag to y = 300 passes the track bottom and clamps at
  // 63.
  stylus(StylusPhase::Down, 41, 100);
  stylus(StylusPhase::Move, 41, 300);
  stylus(StylusPhase::Up, 41, 300);
  ASSERT_EQ(player_->getEqualizer().enabled, 1);
  // 63 is the lowest gain.
  ASSERT_EQ(player_->getEqualizer().band[0], 63);
  const std::vector<uint8_t> after = playToTheEnd();

  const double lowBefore = levelDb(before, 0), highBefore = levelDb(before, 1);
  EXPECT_GT(lowBefore, -30.0);
  EXPECT_GT(highBefore, -30.0);
  // The low tone on the left must drop about 20 dB; the high tone on the right must stay within 1
  // dB.
  EXPECT_NEAR(levelDb(after, 0) - lowBefore, -20.0, 2.0);  // the band's full cut
  EXPECT_NEAR(levelDb(after, 1) - highBefore, 0.0, 1.0);
}

}  // namespace
