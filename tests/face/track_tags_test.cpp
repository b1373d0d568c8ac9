// Titles and artists from tags built byte by byte: ID3v2 in its three
// versions, Vorbis comments in Ogg and FLAC, APE and ID3v1 at the end, and
// lengths that claim more than the file holds. Then the cache that reads
// them on a thread of its own.

#include "face/track_tags.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "art/tag_builders.h"
#include "face/track_tag_cache.h"
#include "support/temp_folder.h"
#include "util/utf.h"

using namespace qv;
using namespace qv::test;
using face::TagTexts;

namespace {

// Copies each character in as one raw byte with no terminator, so escapes such as \xE9 reach the
// tag as that single byte.
Bytes text(std::string_view s) {
  return {s.begin(), s.end()};
}
// An ID3 text frame body: encoding, then the bytes as given.
Bytes textBody(uint8_t encoding, const Bytes& bytes) {
  // The encoding byte goes first and the text follows unchanged, so tests can hand-build BOMs,
  // terminators and multi-byte sequences.
  Bytes b{encoding};
  append(b, bytes);
  return b;
}
// Encoding 0 is ID3v2's Latin-1, so each byte reads as one character: \xE9 gives U+00E9.
Bytes latin1Body(std::string_view s) {
  return textBody(0, text(s));
}

// Builds a 128-byte ID3v1 tag: "TAG", a 30-byte title field, a 30-byte artist field, and zeros for
// everything after; title and artist must each fit in 30 bytes.
Bytes id1Tag(std::string_view title, std::string_view artist) {
  Bytes t = text("TAG");
  Bytes field(30, 0);
  std::copy(title.begin(), title.end(), field.begin());
  append(t, field);
  // Re-zeroes the field so a longer title cannot leave bytes behind in the artist field.
  std::fill(field.begin(), field.end(), 0);
  std::copy(artist.begin(), artist.end(), field.begin());
  append(t, field);
  // 3 + 30 + 30 = 63 bytes so far; the remaining 65 zero bytes pad it out to ID3v1's fixed 128.
  t.resize(128, 0);
  return t;
}

// Each item is a little-endian value length, zero flags, the key with a NUL after it, then the
// value; a 32-byte footer ends the tag, with no header in front.
Bytes apeTagWith(const std::vector<std::pair<std::string, std::string>>& items) {
  Bytes body;
  for (const auto& [key, value] : items) {
    append(body, littleEndian32(static_cast<uint32_t>(value.size())));
    append(body, littleEndian32(0));
    append(body, key);
    body.push_back(0);
    append(body, value);
  }
  Bytes footer = text("APETAGEX");
  append(footer, littleEndian32(2000));
  // The tag size counts the items plus this 32-byte footer.
  append(footer, littleEndian32(static_cast<uint32_t>(body.size() + 32)));
  append(footer, littleEndian32(static_cast<uint32_t>(items.size())));
  append(footer, littleEndian32(0));
  // Magic, version, size, count and flags make 24 bytes; the 8 reserved zero bytes bring the
  // footer to 32.
  footer.resize(32, 0);
  append(body, footer);
  return body;
}

TEST(TrackTags, TitleAndArtistComeFromEachKindOfTag) {
  const Bytes audio(200, 0x55);
  // A 2.3 tag with its whole body unsynchronised: a 0xFF in a title.
  Bytes unsyncFrames = id3Frame(3, "TIT2", latin1Body("\xFF\xE0 x"));
  append(unsyncFrames, id3Frame(3, "TPE1", latin1Body("U")));
  // Only a title frame follows the extended header, so the case expects an empty artist.
  Bytes extended = bigEndian(6);  // 2.3 extended header: its size, then 6 bytes
  append(extended, Bytes(6, 0));
  append(extended, id3Frame(3, "TIT2", latin1Body("After extended")));
  struct Case {
    const char* name;
    Bytes file;
    TagTexts want;
  };
  const std::vector<Case> cases = {
      {"ID3v2.3 Latin-1 and UTF-16 with BOM",
       [&] {
         Bytes frames = id3Frame(3, "TIT2", latin1Body("Caf\xE9"));
         append(frames,
                id3Frame(3, "TPE1", textBody(1, Bytes{0xFF, 0xFE, 'B', 0, 0x3A, 0x04, 0, 0})));
         Bytes f = id3Tag(3, frames);
         append(f, audio);
         return f;
       }(),
       {u"Caf\u00E9", u"B\u043A"}},
      {"ID3v2.2 three-letter frames",
       [&] {
         // ID3v2.2 uses three-character frame IDs, so TT2 and TP1 must map to title and artist.
         Bytes frames = id3Frame(2, "TT2", latin1Body("Old"));
         append(frames, id3Frame(2, "TP1", latin1Body("Band")));
         return id3Tag(2, frames);
       }(),
       {u"Old", u"Band"}},
      {"ID3v2.4 UTF-8 and UTF-16BE, syncsafe sizes",
       [&] {
         Bytes frames =
             id3Frame(4, "TIT2", textBody(3, text(std::string(200, 'a') + "\xE2\x82\xAC")));
         // Encoding 2 is UTF-16BE with no BOM: 0,'Z' is U+005A.
         append(frames, id3Frame(4, "TPE1", textBody(2, Bytes{0, 'Z'})));
         return id3Tag(4, frames);
       }(),
       {std::u16string(200, u'a') + u"\u20AC", u"Z"}},
      {"ID3v2.3 unsynchronised",
       id3Tag(3, unsynchronised(unsyncFrames), 0x80),
       {u"\u00FF\u00E0 x", u"U"}},
      {"ID3v2.3 extended header", id3Tag(3, extended, 0x40), {u"After extended", u""}},
      {"Ogg Vorbis comments, any key case, the first title",
       oggVorbisFile(
           vorbisCommentPacket({"ARTIST=Ogg Band", "title=Ogg \xC3\xA9", "TITLE=second"})),
       {u"Ogg \u00E9", u"Ogg Band"}},
      {"Ogg comment packet of several segments, after another stream's page",
       oggVorbisFile(vorbisCommentPacket({"X=" + std::string(700, 'x'), "TITLE=Far"})),
       {u"Far", u""}},
      {"FLAC comments after other blocks",
       [&] {
         Bytes f = text("fLaC");
         append(f, flacBlock(0, Bytes(34, 0), false));
         Bytes comments = vorbisCommentPacket({"TITLE=Flac Song", "ARTIST=Flac Band"});
         // A FLAC comment block holds no packet type byte or "vorbis" magic, so the 7 bytes the
         // Ogg packet starts with are removed.
         comments.erase(comments.begin(), comments.begin() + 7);  // no packet type in FLAC
         append(f, flacBlock(4, comments, true));
         append(f, audio);
         return f;
       }(),
       {u"Flac Song", u"Flac Band"}},
      {"APE at the end, before ID3v1",
       [&] {
         Bytes f = audio;
         // APE keys match in any case, and the APE tag is expected to win over the ID3v1 tag that
         // ends the file.
         append(f, apeTagWith({{"Artist", "Ape Band"}, {"TITLE", "Ape Song"}}));
         append(f, id1Tag("V1", "V1 Band"));
         return f;
       }(),
       {u"Ape Song", u"Ape Band"}},
      {"ID3v1, spaces trimmed",
       [&] {
         Bytes f = audio;
         append(f, id1Tag("One  ", "Two"));
         return f;
       }(),
       {u"One", u"Two"}},
      {"no tags", audio, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is small, so the same bytes serve as both the head and the tail that were read.
    EXPECT_EQ(face::tagsFromBytes(c.file, c.file), c.want);  // small: read whole
  }
}

TEST(TrackTags, LengthsBeyondWhatWasReadAreRefused) {
  const Bytes huge = bigEndian(0x7FFFFFFF);
  struct Case {
    const char* name;
    Bytes head;
    Bytes tail;
    TagTexts want;
  };
  // A 2.3 title frame claiming 2 GB, then a good artist frame after it.
  Bytes claim = text("TIT2");
  append(claim, huge);
  append(claim, Bytes{0, 0});
  append(claim, latin1Body("hidden"));
  const Bytes lateTag = id3Tag(3, id3Frame(3, "TPE1", latin1Body("Good")));
  Bytes bigFrame = id3Tag(3, claim);
  // Puts the artist frame ahead of the oversized one; the case below expects it to be kept.
  Bytes goodFirst = id3Frame(3, "TPE1", latin1Body("Good"));
  append(goodFirst, claim);
  Bytes packet = text("\x03vorbis");
  append(packet, littleEndian32(0x7FFFFFFF));
  append(packet, "TITLE=x");
  Bytes flacClaim = text("fLaC");
  // 0x84 is the last-block bit 0x80 with type 4, comments; FF FF FF claims 16,777,215 bytes.
  append(flacClaim, Bytes{0x84, 0xFF, 0xFF, 0xFF});  // comments of 16 MB
  append(flacClaim, littleEndian32(0));
  Bytes commentClaim = vorbisCommentPacket({"TITLE=ok"});
  commentClaim[7 + 4 + 4 + 4] = 0xFF;  // the first comment's length, far too long
  Bytes apeClaim = apeTagWith({{"Title", "x"}});
  // Item value length 1 was 01 00 00 00; these two writes make it FF 00 00 7F, which is
  // 0x7F0000FF, about 2.1 billion bytes.
  apeClaim[0] = 0xFF;  // the item's value length
  apeClaim[3] = 0x7F;
  const std::vector<Case> cases = {
      {"a frame of 2 GB ends the frames", bigFrame, {}, {}},
      {"frames before it count", id3Tag(3, goodFirst), {}, {u"", u"Good"}},
      {"an ID3v1 tag is used instead", bigFrame, id1Tag("V1", ""), {u"V1", u""}},
      {"a tag larger than what was read", Bytes(lateTag.begin(), lateTag.begin() + 15), {}, {}},
      {"Ogg vendor length of 2 GB", oggVorbisFile(packet), {}, {}},
      {"Ogg comment length", oggVorbisFile(commentClaim), {}, {}},
      {"FLAC block length", flacClaim, {}, {}},
      {"APE item length", {}, apeClaim, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(face::tagsFromBytes(c.head, c.tail), c.want);
  }
}

// The stream is a temporary, so the file is flushed and closed before the next statement reads it.
void write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(TrackTags, AFileIsReadAtItsStartAndItsEndOnly) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  // 1 MB of audio between an ID3v2 tag without titles and an ID3v1 tag.
  Bytes file = id3Tag(3, id3Frame(3, "COMM", latin1Body("no titles")));
  file.resize(file.size() + (1u << 20), 0x55);
  append(file, id1Tag("End", "Tail"));
  write(folder.path() + "a.mp3", file);
  EXPECT_EQ(face::readTrackTags(folder.path16() + u"a.mp3"), (TagTexts{u"End", u"Tail"}));
  // A title in the middle is beyond what is read.
  Bytes middle(1u << 20, 0x55);
  const Bytes tag = id3Tag(3, id3Frame(3, "TIT2", latin1Body("Middle")));
  // Places the tag 512 KiB into a 1 MiB file, away from both ends; expecting nothing shows that
  // only the ends are searched.
  std::copy(tag.begin(), tag.end(), middle.begin() + (512 << 10));
  write(folder.path() + "m.mp3", middle);
  EXPECT_EQ(face::readTrackTags(folder.path16() + u"m.mp3"), TagTexts{});
  // A file that cannot be opened yields empty texts, not an error.
  EXPECT_EQ(face::readTrackTags(folder.path16() + u"missing.mp3"), TagTexts{});
}

// TagTexts holds title then artist, and TrackName holds artist then title; each non-empty tag
// field replaces its file-name field, and an empty one keeps it.
TEST(TrackTags, NamesFallBackToTheFileNameFieldByField) {
  struct Case {
    TagTexts tags;
    face::TrackName want;
  };
  for (const Case& c : std::vector<Case>{
           {{u"T", u"A"}, {u"A", u"T"}},
           {{u"T", u""}, {u"Band", u"T"}},
           {{u"", u"A"}, {u"A", u"Song"}},
           {{}, {u"Band", u"Song"}},
       }) {
    EXPECT_EQ(face::withTags(face::splitTrackName(u"/m/Band - Song.mp3"), c.tags), c.want);
  }
}

// A sink that counts what the worker posts.
class CountingSink : public platform::MessageSink {
 public:
  explicit CountingSink(std::atomic<int>& posts) : posts_(posts) {}
  void post(uint32_t message, uintptr_t, intptr_t) override {
    // Counts only the message id the cache is constructed with below, 77.
    if (message == 77) ++posts_;
  }

 private:
  std::atomic<int>& posts_;
};

TEST(TrackTagCache, EachPathIsReadOnceOffTheCallingThread) {
  std::atomic<int> reads{0}, posts{0};
  std::atomic<bool> onCaller{false}, release{false};
  const std::thread::id caller = std::this_thread::get_id();
  face::TrackTagCache cache(
      [&](std::u16string_view path) {
        while (!release) std::this_thread::yield();  // holds the first read pending
        ++reads;
        if (std::this_thread::get_id() == caller) onCaller = true;
        return path == u"/t.mp3" ? TagTexts{u"T", u"A"} : TagTexts{};
      },
      std::make_unique<CountingSink>(posts), 77);
  EXPECT_EQ(cache.find(u"/t.mp3"), std::nullopt);
  // Asking again while pending does not queue a second read, which the final count of 2 reads
  // confirms.
  EXPECT_EQ(cache.find(u"/t.mp3"), std::nullopt);  // still pending: not queued twice
  release = true;
  const auto waitFor = [](const std::function<bool()>& done) {
    // Polls for about three seconds at most, then reports the last result.
    for (int i = 0; i < 3000 && !done(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return posts == 1; }));
  EXPECT_EQ(cache.find(u"/t.mp3"), (TagTexts{u"T", u"A"}));
  EXPECT_EQ(cache.find(u"/none.mp3"), std::nullopt);
  ASSERT_TRUE(waitFor([&] { return posts == 2; }));
  // Once read, a file without tags is cached as empty texts, which differs from the nullopt that
  // means pending.
  EXPECT_EQ(cache.find(u"/none.mp3"), TagTexts{});
  EXPECT_EQ(reads, 2);
  // No read ran on the test's thread, so every read happened on the cache's worker.
  EXPECT_FALSE(onCaller);
}

}  // namespace
