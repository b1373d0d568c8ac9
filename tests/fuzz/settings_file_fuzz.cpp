// libFuzzer entry for config.dat: the bytes read at start-up as the program
// does, handed to a Player and a stand-in user interface. Whatever the file
// holds, the settings end in the ranges the program itself produces, the
// Player takes them, and they write back to a file that reads the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/settings/settings_file.h"
#include "app/settings/settings_store.h"
#include "fuzz_input.h"
#include "platform/audio/audio_device.h"
#include "util/utf.h"

namespace {

using namespace qv;
using fuzz::fail;

class FakeUi final : public app::SettingsUi {
 public:
  void setLeftSoftKeyLabel(std::u16string_view label) override { label_ = label; }
  void setBrowserFolder(std::u16string_view folder) override { folder_ = folder; }
  std::u16string browserFolder() const override { return folder_; }

 private:
  std::u16string label_, folder_;
};

bool inRange(const app::AppSettings& s) {
  auto position = [](int32_t p) { return p >= 0 && p <= engine::kEqualizerMaxPosition; };
  bool bands = position(s.equalizer.preamp);
  for (int32_t b : s.equalizer.band) bands = bands && position(b);
  return bands && s.queueLengthMs >= app::kMinQueueLengthMs &&
         s.queueLengthMs <= app::kMaxQueueLengthMs &&
         s.prebufferPercent <= app::kMaxPrebufferPercent && s.volume >= 0 &&
         s.volume <= app::kMaxVolume && s.leftSoftKeyAction >= 0 &&
         s.leftSoftKeyAction < app::kSoftKeyActionCount && s.sleepAction >= 0 && s.sleepAction <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<engine::Player> player =
      engine::Player::create({platform::makeOfflineAudioBackend({}),
                              [] { return std::vector<std::unique_ptr<engine::Source>>{}; }});
  if (!player) fail("no Player");
  fuzz::writeInput(std::string(util::toUtf8(app::kSettingsFileName)), data, size);
  FakeUi ui;
  app::AppSettings settings;
  app::loadSettings({util::fromUtf8(fuzz::inputFolder()), *player, ui}, settings);
  if (!inRange(settings)) fail("a setting out of range");
  const engine::OutputSettings output = player->getOutputSettings();
  if (output.queueLengthMs != static_cast<int32_t>(settings.queueLengthMs) ||
      output.prebufferPercent != static_cast<int32_t>(settings.prebufferPercent))
    fail("the Player holds other output settings");
  if (player->getEqualizer() != settings.equalizer) fail("the Player holds another equalizer");
  if (ui.browserFolder() != settings.browserFolder) fail("the browser got another folder");

  const std::vector<uint8_t> written = app::encodeSettingsFile(settings);
  app::AppSettings again;
  if (!app::decodeSettingsFile(written, again) || again != settings) fail("no round trip");
  return 0;
}
