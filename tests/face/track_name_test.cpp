#include "face/track_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::face {
namespace {

TEST(TrackNameTest, SplitsTheFileNameAtItsLastDash) {
  struct Case {
    std::u16string path;
    std::u16string artist;
    std::u16string title;
  };
  const std::u16string unknown(kUnknownArtist);
  for (const Case& c : {
           Case{u"/Music/Some Band - Some Song.mp3", u"Some Band", u"Some Song"},
           Case{u"/Music/Song.ogg", unknown, u"Song"},
           Case{u"/My-Music/Song.mp3", unknown, u"Song"},  // a folder's dash does not count
           Case{u"/A - B-C.mp3", u"A - B", u"C"},
           Case{u"/Band  -  Song.mp3", u"Band ", u" Song"},  // one space goes on each side
           Case{u"Band-Song.mp3", u"Band", u"Song"},         // no folder at all
           Case{u"/- Song.mp3", u"", u"Song"},
           Case{u"/Band - Song", u"Band", u"Song"},    // no extension: title to the end
           Case{u"/Mr. X - Song", u"Mr. X", u"Song"},  // last dot before the dash
           Case{u"/v1.2/Song", unknown, u"Song"},      // the only dot is in a folder
           Case{u"/a.b/Band - Song", u"Band", u"Song"},
           Case{u"/Gr\u00fcn - \u00c9t\u00e9.mp3", u"Gr\u00fcn", u"\u00c9t\u00e9"},
       }) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    const TrackName name = splitTrackName(c.path);
    EXPECT_EQ(name.artist, c.artist);
    EXPECT_EQ(name.title, c.title);
  }
}

TEST(TrackNameTest, LooksAtTheFirst260UnitsOnly) {
  // The extension's dot lies beyond the 260 units: the title runs to the cut.
  const std::u16string path = u"/Band - " + std::u16string(300, u'x') + u".mp3";
  const TrackName name = splitTrackName(path);
  EXPECT_EQ(name.artist, u"Band");
  EXPECT_EQ(name.title, std::u16string(260 - 8, u'x'));
  // A dash beyond the cut does not count either.
  const std::u16string late = u"/" + std::u16string(270, u'y') + u" - Song.mp3";
  EXPECT_EQ(splitTrackName(late).artist, kUnknownArtist);
}

}  // namespace
}  // namespace qv::face
