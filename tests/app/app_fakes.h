#pragma once
// Fakes for what the settings and the playlist ask of the user interface, and
// a Player over the offline audio device.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/playlist/playlist_screen.h"
#include "app/settings/settings_ui.h"
#include "engine/player.h"
#include "platform/audio/audio_device.h"

namespace qv::test {

class FakeSettingsUi : public app::SettingsUi {
 public:
  void setLeftSoftKeyLabel(std::u16string_view label) override { leftLabel = label; }
  void setBrowserFolder(std::u16string_view folder) override { folder_ = folder; }
  std::u16string browserFolder() const override { return folder_; }

  std::u16string leftLabel;

 private:
  std::u16string folder_ = u"(unset)";
};

struct RedrawRequest {
  uint32_t flags = 0;
  int32_t changed = -1;  // indicator number, -1 when none was named
  bool operator==(const RedrawRequest&) const = default;
};

// Keeps the display tables as the main window would and records the rest.
class RecordingScreen : public app::PlaylistScreen {
 public:
  void setText(face::TextSlot slot, std::u16string_view text) override {
    texts[static_cast<int>(slot)] = text;
  }
  void setSliderValue(face::SliderValue index, double value) override {
    sliders[static_cast<int>(index)] = value;
  }
  void setIndicator(face::Indicator which, bool on) override {
    indicators[static_cast<size_t>(which)] = on;
  }
  void requestRedraw(uint32_t flags) override { redraws.push_back({flags, -1}); }
  void requestIndicatorRedraw(face::Indicator changed, uint32_t flags) override {
    redraws.push_back({flags | face::redraw::ChangedIndicator, static_cast<int32_t>(changed)});
  }
  void refreshPlaylistEditor() override { ++editorRefreshes; }
  void startAlbumArtTimer(uint32_t ms) override { artTimers.push_back(ms); }

  bool indicator(face::Indicator which) const { return indicators[static_cast<size_t>(which)]; }
  std::u16string title() const { return text(face::TextSlot::TitleText); }
  std::u16string artist() const { return text(face::TextSlot::ArtistText); }
  std::u16string text(face::TextSlot slot) const {
    auto found = texts.find(static_cast<int>(slot));
    return found == texts.end() ? std::u16string() : found->second;
  }

  std::map<int, std::u16string> texts;
  std::map<int, double> sliders;
  std::array<bool, face::kIndicatorCount> indicators{};
  std::vector<RedrawRequest> redraws;
  int editorRefreshes = 0;
  std::vector<uint32_t> artTimers;
};

// A Player over the offline device (every block played at once) with the given
// sources; none when the factory is empty.
inline std::unique_ptr<engine::Player> makeOfflinePlayer(engine::SourceFactory sources = {}) {
  engine::PlayerSetup setup;
  setup.audio = platform::makeOfflineAudioBackend({});
  setup.makeSources = std::move(sources);
  return engine::Player::create(std::move(setup));
}

}  // namespace qv::test
