#include "app/playlist/resume_keeper.h"

#include <gtest/gtest.h>

#include <string>

using namespace qv;

namespace {

constexpr int32_t kMinute = 60 * 1000;
constexpr int32_t kLong = 25 * kMinute;

std::u16string book(int n) {
  return u"/books/Part " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) +
         std::u16string(static_cast<size_t>(n / 26) + 1, u'x') + u".mp3";
}

TEST(ResumeKeeper, TheStartShowsTheStoredPlaceOnlyForTheSameEntryWithinItsLength) {
  app::ResumeRecord stored;
  stored.playingIndex = 2;
  stored.playing = {app::pathCheck(u"/m/Song.ogg"), 8000};
  const app::ResumeKeeper keeper(stored);
  struct Case {
    int32_t index;
    const char16_t* path;
    int32_t duration;
    int32_t place;
  };
  const Case cases[] = {
      {2, u"/m/Song.ogg", 30000, 8000}, {2, u"/m/Song.ogg", 8001, 8000},
      {2, u"/m/Song.ogg", 8000, 0},  // at the end
      {2, u"/m/Song.ogg", 5000, 0},  // past it: the file was replaced
      {2, u"/m/Song.ogg", 0, 0},     // a length the source cannot tell
      {1, u"/m/Song.ogg", 30000, 0},    {2, u"/m/Other.ogg", 30000, 0}};  // the playlist was edited
  for (const Case& c : cases) {
    EXPECT_EQ(keeper.startPlace(c.index, c.path, c.duration), c.place)
        << c.index << " " << c.duration;
    EXPECT_EQ(keeper.mayResume(c.index, c.path), c.index == 2 && c.path[3] == u'S');
  }
  EXPECT_FALSE(app::ResumeKeeper().mayResume(-1, u""));
}

TEST(ResumeKeeper, OnlyEntriesLongerThanTwentyMinutesKeepTheirPlaceWhenLeft) {
  struct Case {
    int32_t duration;
    int32_t left;
    int32_t kept;
  };
  const Case cases[] = {{kLong, 12 * kMinute, 12 * kMinute},
                        {20 * kMinute + 1, 5000, 5000},
                        {20 * kMinute, 5000, 0},
                        {3 * kMinute, 5000, 0},
                        {kLong, 0, 0}};  // ended, or never begun
  for (const Case& c : cases) {
    app::ResumeKeeper keeper;
    keeper.arrived(u"/books/Long.mp3");
    keeper.left(c.left, c.duration);
    EXPECT_EQ(keeper.longEntryPlace(u"/books/Long.mp3", c.duration), c.kept) << c.duration;
    EXPECT_EQ(keeper.longEntryPlace(u"/books/Other.mp3", c.duration), 0);
  }
  // Left once more at its end, a long entry gives its place up.
  app::ResumeKeeper keeper;
  keeper.arrived(u"/books/Long.mp3");
  keeper.left(12 * kMinute, kLong);
  keeper.arrived(u"/books/Long.mp3");
  keeper.left(0, kLong);
  EXPECT_EQ(keeper.longEntryPlace(u"/books/Long.mp3", kLong), 0);
  EXPECT_TRUE(keeper.record().longEntries.empty());
  // Nothing held: leaving keeps nothing.
  keeper.left(12 * kMinute, kLong);
  EXPECT_TRUE(keeper.record().longEntries.empty());
}

TEST(ResumeKeeper, TheTableDropsTheLeastRecentlyLeftEntryBeyondItsLimit) {
  app::ResumeKeeper keeper;
  const auto leave = [&keeper](int n) {
    keeper.arrived(book(n));
    keeper.left(kMinute + n, kLong);
  };
  for (int n = 0; n < static_cast<int>(app::kMaxLongEntries); ++n) leave(n);
  leave(0);    // left again: the most recent now
  leave(500);  // one more than the table holds: book 1 goes
  EXPECT_EQ(keeper.record().longEntries.size(), app::kMaxLongEntries);
  EXPECT_EQ(keeper.longEntryPlace(book(0), kLong), kMinute);
  EXPECT_EQ(keeper.longEntryPlace(book(1), kLong), 0);
  EXPECT_EQ(keeper.longEntryPlace(book(2), kLong), kMinute + 2);
  EXPECT_EQ(keeper.longEntryPlace(book(500), kLong), kMinute + 500);
}

TEST(ResumeKeeper, WhatIsHeardBecomesTheRecordAndALongEntrysPlace) {
  app::ResumeKeeper keeper;
  keeper.heard(4, u"/books/Long.mp3", 90000, kLong);
  EXPECT_EQ(keeper.record().playingIndex, 4);
  EXPECT_EQ(keeper.record().playing, (app::ResumePlace{app::pathCheck(u"/books/Long.mp3"), 90000}));
  EXPECT_EQ(keeper.longEntryPlace(u"/books/Long.mp3", kLong), 90000);
  // The next start finds it, from the file's record alone.
  const app::ResumeKeeper next(keeper.record());
  EXPECT_EQ(next.startPlace(4, u"/books/Long.mp3", kLong), 90000);
  // Moved elsewhere in the playlist, the long entry still finds its place.
  EXPECT_EQ(next.startPlace(0, u"/books/Long.mp3", kLong), 90000);
  EXPECT_TRUE(next.mayResume(0, u"/books/Long.mp3"));

  keeper.heard(-1, u"", 0, 0);
  EXPECT_EQ(keeper.record().playingIndex, -1);
  EXPECT_EQ(keeper.record().playing, app::ResumePlace{});
  EXPECT_EQ(keeper.longEntryPlace(u"/books/Long.mp3", kLong), 90000);
}

}  // namespace
