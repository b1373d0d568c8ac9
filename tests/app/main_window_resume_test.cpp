// The main window picks up where the listener left off: the start shows the
// stored place and the first Play continues there; pause, the timer and the
// exit write the place; long entries keep theirs across other entries.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/playlist/resume_file.h"
#include "main_window_harness.h"

using namespace qv;
using face::TextSlot;
using test::MainWindowHarness;

namespace {

class MainWindowResumeTest : public MainWindowHarness {
 protected:
  // Return with another entry current: the old run's messages and the new
  // one's arrive in order, so both the Player and the window must say playing.
  bool returnStartsAnother() {
    key(platform::KeyAction);
    if (!pumpUntil([&] { return window_->player()->state() == engine::PlayerState::Playing; }))
      return false;
    pumpUntil([] { return false; }, 100);
    return window_->playerState() == engine::PlayerState::Playing;
  }
};

constexpr int32_t kSongMs = test::kSongSeconds * 1000;

app::ResumeRecord placeAt(int32_t index, std::u16string_view path, uint32_t ms) {
  app::ResumeRecord record;
  record.playingIndex = index;
  record.playing = {app::pathCheck(path), ms};
  return record;
}

// Silence, mono 16-bit at the songs' rate, as long as asked for; sparse, so a
// long file costs nothing.
void writeSilentWav(const std::string& path, uint32_t seconds) {
  const uint32_t dataBytes = seconds * test::kSongRate * 2;
  std::vector<uint8_t> header = {
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      1,   0,   0,   0,   0, 0, 0, 0, 0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  const auto put32 = [&header](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(4, 36 + dataBytes);
  put32(24, test::kSongRate);
  put32(28, test::kSongRate * 2);
  put32(40, dataBytes);
  test::writeBytes(path, header);
  std::filesystem::resize_file(path, header.size() + dataBytes);
}

TEST_F(MainWindowResumeTest, TheStartShowsTheStoredPlaceAndTheFirstPlayContinuesThere) {
  struct Case {
    const char* what;
    int32_t current;                        // the playlist's current entry
    std::optional<app::ResumeRecord> file;  // none: no file
    bool garbage;                           // the file's bytes cut short
    bool songMissing;
    int32_t place;  // where the start shows the entry, and Play starts
  };
  const Case cases[] = {
      {"stored place", 1, placeAt(1, songs_[1], 2500), false, false, 2500},
      {"no file", 1, std::nullopt, false, false, 0},
      {"another file at that index", 1, placeAt(1, songs_[2], 2500), false, false, 0},
      {"another entry current", 0, placeAt(1, songs_[1], 2500), false, false, 0},
      {"at the end", 1, placeAt(1, songs_[1], kSongMs), false, false, 0},
      {"damaged", 1, placeAt(1, songs_[1], 2500), true, false, 0},
      {"song gone", 1, placeAt(1, songs_[1], 2500), false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::savePlaylist(folder_.path16(), app::Playlist(songs_, c.current));
    const std::string resume = folder_.path() + "resume.dat";
    std::filesystem::remove(resume);
    if (c.file) {
      std::vector<uint8_t> bytes = app::encodeResumeFile(*c.file);
      if (c.garbage) bytes.pop_back();
      test::writeBytes(resume, bytes);
    }
    const std::string song = util::toUtf8(songs_[1]);
    if (c.songMissing) std::filesystem::rename(song, song + ".away");

    ASSERT_TRUE(start());
    EXPECT_EQ(window_->player()->position(), c.place);
    EXPECT_EQ(text(TextSlot::ElapsedText), c.place ? u"00:02" : u"00:00");
    EXPECT_DOUBLE_EQ(window_->tables().sliderValue(face::SliderValue::ProgressValue),
                     c.place / static_cast<double>(kSongMs));
    EXPECT_EQ(window_->playlist()->playlist().count(), 3);  // nothing else changes
    EXPECT_EQ(window_->playlist()->playlist().current(), c.current);
    // Nothing plays by itself.
    EXPECT_FALSE(
        pumpUntil([&] { return window_->playerState() != engine::PlayerState::Stopped; }, 200));
    if (!c.songMissing) {
      ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
      const int32_t heard = window_->player()->position();
      EXPECT_GE(heard, c.place);
      EXPECT_LT(heard, c.place + 1000);
    }
    window_.reset();
    if (c.songMissing) std::filesystem::rename(song + ".away", song);
  }
}

TEST_F(MainWindowResumeTest, ThePlaceIsWrittenWhilePlayingOnPauseAndAtExit) {
  ASSERT_TRUE(start());
  const auto stored = [this] { return app::loadResumeFile(folder_.path16()); };
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  EXPECT_TRUE(timerRunning(app::timer::Resume));
  // While playing, the timer writes what has been heard.
  ASSERT_TRUE(pumpUntil([&] { return window_->player()->position() >= 1000; }));
  platform::advanceTime(ui_.clock(), app::timer::kResumeMs);
  EXPECT_EQ(stored().playingIndex, 0);
  EXPECT_EQ(stored().playing.pathCheck, app::pathCheck(songs_[0]));
  EXPECT_GE(stored().playing.positionMs, 1000u);

  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Paused));
  EXPECT_FALSE(timerRunning(app::timer::Resume));
  const auto paused = static_cast<uint32_t>(window_->player()->position());
  EXPECT_EQ(stored().playing.positionMs, paused);

  // Right and Return: another entry, written as soon as it starts.
  key(platform::KeyRight);
  ASSERT_TRUE(returnStartsAnother());
  EXPECT_EQ(stored().playingIndex, 1);
  EXPECT_EQ(stored().playing.pathCheck, app::pathCheck(songs_[1]));
  EXPECT_LT(stored().playing.positionMs, 1000u);

  ASSERT_TRUE(pumpUntil([&] { return window_->player()->position() >= 1500; }));
  softKey(app::kLeftSoftKeyCommand);  // Exit
  EXPECT_FALSE(platform::isWindow(w()));
  EXPECT_EQ(stored().playingIndex, 1);
  EXPECT_GE(stored().playing.positionMs, 1500u);
  EXPECT_LT(stored().playing.positionMs, 3000u);
}

// A 25-minute entry left at 12:00 for another song continues there when it is
// played again an hour later.
TEST_F(MainWindowResumeTest, ALongEntryContinuesWhereItWasLeftForAnother) {
  const std::string book = folder_.path() + "Reader - Long Book.wav";
  writeSilentWav(book, 25 * 60);
  const std::vector<std::u16string> entries = {util::fromUtf8(book), songs_[0]};
  app::savePlaylist(folder_.path16(), app::Playlist(entries, 0));
  constexpr int32_t kLeftAt = 12 * 60 * 1000;

  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  ASSERT_EQ(window_->player()->duration(), 25 * 60 * 1000);
  window_->seek(kLeftAt);
  ASSERT_TRUE(pumpUntil([&] { return window_->player()->position() >= kLeftAt + 200; }));
  key(platform::KeyRight);
  ASSERT_TRUE(returnStartsAnother());  // the short song
  EXPECT_EQ(window_->playlist()->playingIndex(), 1);
  EXPECT_LT(window_->player()->position(), 1000);
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Paused));
  platform::advanceTime(ui_.clock(), 60 * 60 * 1000);

  key(platform::KeyLeft);
  ASSERT_TRUE(returnStartsAnother());
  EXPECT_EQ(window_->playlist()->playingIndex(), 0);
  const int32_t heard = window_->player()->position();
  EXPECT_GE(heard, kLeftAt + 200);
  EXPECT_LT(heard, kLeftAt + 2000);

  // The short song, left for the long one, starts again from its beginning.
  key(platform::KeyRight);
  ASSERT_TRUE(returnStartsAnother());
  EXPECT_LT(window_->player()->position(), 1000);
}

}  // namespace
