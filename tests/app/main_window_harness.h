#pragma once
// A main window in a headless user interface over a program folder of its
// own: a small skin, three songs of four seconds (8 kHz WAV) in the playlist,
// and a Player on the offline device playing at the songs' pace. Timers run
// on the manual clock; the Player's messages arrive with real time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/playlist/playlist_file.h"
#include "app/settings/settings_file.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"
#include "skin/skin_builders.h"
#include "skin/skin_format.h"
#include "sources/standard_sources.h"
#include "support/headless_ui.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::test {

inline constexpr uint32_t kSongRate = 8000;
inline constexpr int kSongSeconds = 4;

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A quiet 440 Hz square wave, mono 16-bit.
inline void writeSong(const std::string& path) {
  platform::WavFileWriter writer;
  const platform::PcmFormat format = platform::makePcmFormat(1, kSongRate, 16);
  writer.open(path, format);
  std::vector<uint8_t> pcm;
  for (uint32_t i = 0; i < kSongRate * kSongSeconds; ++i) {
    const int16_t v = (i / 9) % 2 ? 2000 : -2000;
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  writer.write(format, pcm.data(), static_cast<uint32_t>(pcm.size()));
  writer.close();
}

class MainWindowHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(folder_.created());
    std::filesystem::create_directories(folder_.path() + "skins");
    writeBytes(folder_.path() + "skins/default-240-320.sk2", smallSkinBytes());
    for (const char* name : {"Band A - First.wav", "Band B - Second.wav", "Band C - Third.wav"}) {
      writeSong(folder_.path() + name);
      songs_.push_back(folder_.path16() + util::fromUtf8(name));
    }
    app::savePlaylist(folder_.path16(), app::Playlist(songs_, 0));
  }

  void writeSettings(const app::AppSettings& settings) {
    writeBytes(folder_.path() + "config.dat", app::encodeSettingsFile(settings));
  }

  bool start() {
    app::MainWindowSetup setup;
    setup.programFolder = folder_.path16();
    setup.firstBrowserFolder = firstBrowserFolder_;
    setup.makePlayer = [this]() -> std::unique_ptr<engine::Player> {
      if (noPlayer_) return nullptr;
      if (audioBackend_)
        return engine::Player::create(
            {audioBackend_(), sources::makeStandardSources({pluginFolder_})});
      platform::OfflineAudioOptions audio;
      audio.framesPerSecond = pace_;
      audio.monitor = monitor_;
      return engine::Player::create({platform::makeOfflineAudioBackend(std::move(audio)),
                                     sources::makeStandardSources({pluginFolder_})});
    };
    setup.random = [] { return 1u; };
    setup.showMessage = [this](platform::Window owner, skin::MessageKind kind,
                               std::u16string_view text) {
      messages_.push_back({kind, std::u16string(text)});
      messageOwners_.push_back(owner);
    };
    window_ = std::make_unique<app::MainWindow>(std::move(setup));
    const bool created = window_->create();
    platform::pumpMessages();
    return created;
  }

  platform::Window w() const { return window_->window(); }

  // Pumps until done() or the time is up; the Player's messages need real time.
  bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      platform::pumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void key(uint32_t code) {
    platform::sendMessage(w(), platform::MsgKeyDown, code);
    platform::pumpMessages();
  }
  void softKey(uint32_t command) {
    platform::sendMessage(w(), platform::MsgCommand, platform::packCommand(command));
    platform::pumpMessages();
  }
  // A tap at face pixels.
  void tap(int x, int y) {
    platform::sendMessage(w(), platform::MsgStylusDown, 0, platform::packPoint(x, y));
    platform::sendMessage(w(), platform::MsgStylusUp, 0, platform::packPoint(x, y));
    platform::pumpMessages();
  }

  // Pumps until the album art worker's pictures have been drawn n times in
  // all: the worker decodes in real time, whatever the test's clock says.
  bool waitForArtShows(int32_t n, int ms = 5000) {
    return pumpUntil([&] { return window_->albumArtShows() >= n; }, ms);
  }

  bool timerRunning(uint32_t id) const {
    return platform::UiSession::current()->timers().running(window_->window(), id);
  }
  std::u16string text(face::TextSlot slot) const { return window_->tables().text(slot); }
  bool indicator(face::Indicator which) const { return window_->tables().indicator(which); }

  bool playWaitingFor(engine::PlayerState state) {
    key(platform::KeyAction);
    return pumpUntil([&] { return window_->playerState() == state; });
  }

  TempFolder folder_;
  std::vector<std::u16string> songs_;
  std::shared_ptr<platform::OfflineAudioMonitor> monitor_ =
      std::make_shared<platform::OfflineAudioMonitor>();
  struct Message {
    skin::MessageKind kind;
    std::u16string text;
    bool operator==(const Message&) const = default;
  };
  std::vector<Message> messages_;
  std::vector<platform::Window> messageOwners_;  // one for each message
  bool noPlayer_ = false;
  // When set, the Player's audio in place of the offline device.
  std::function<std::unique_ptr<platform::AudioBackend>()> audioBackend_;
  std::u16string firstBrowserFolder_;  // the user's music folder, for a first start
  std::u16string pluginFolder_;        // where the Player looks for decoder plug-ins
  uint32_t pace_ = kSongRate;          // sample frames the offline device plays a second
  HeadlessUi ui_;
  // Last: destroyed first, while the user interface is still open.
  std::unique_ptr<app::MainWindow> window_;
};

}  // namespace qv::test
