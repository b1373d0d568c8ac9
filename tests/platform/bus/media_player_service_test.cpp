#include "platform/bus/media_player_service.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::platform {
namespace {

// Track ids come from clients: only our own paths with a plain number count.
TEST(MediaTrackId, ReadsBackOnlyItsOwnIds) {
  EXPECT_EQ(mediaTrackId(-1), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  struct Case {
    std::string id;
    int32_t track;
  } const cases[] = {
      {mediaTrackId(0), 0},
      {mediaTrackId(65534), 65534},
      {"/org/mpris/MediaPlayer2/TrackList/NoTrack", -1},
      {"/org/quorvane/track/", -1},
      {"/org/quorvane/track/-1", -1},
      {"/org/quorvane/track/-0", -1},
      {"/org/quorvane/track/1x", -1},
      {"/org/quorvane/track/99999999999", -1},
      {"/org/other/track/3", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(mediaTrackNumber(c.id), c.track) << c.id;
}

}  // namespace
}  // namespace qv::platform
