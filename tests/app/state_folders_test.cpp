// Where the player keeps its files: beside the executable in a writable
// program folder with skins, under the user's XDG folders otherwise; and the
// browser's first folder from user-dirs.dirs.

#include "app/state_folders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace qv::app;

namespace {

// One row of the folder table; by the case texts, the environment's two flags read as "the program
// folder has skins" and then "it is writable", followed by home and the XDG config, state and data
// variables.
struct FoldersCase {
  const char* what;
  StateEnvironment environment;
  bool installed;
  // Expected folders; userSkins stays empty when everything lives in the program folder.
  std::u16string config, state, skins, userSkins, plugins;
};

// Worked example: "/opt/qv/bin/" ends in bin/, so skins go to its parent's "share/quorvane/skins/"
// and plug-ins to "lib/quorvane/". "/srv/q/" has skins but may not be written, so skins and
// plug-ins stay in it while config and state move under home. Home with or without a final slash
// gives one slash either way.
TEST(StateFolders, TheModeAndEveryFolderFollowTheProgramFolderAndTheEnvironment) {
  const FoldersCase cases[] = {
      {"a writable program folder with skins keeps everything in it",
       {u"/media/card/q/", true, true, u"/home/ann", u"/x/", u"/y/", u"/z/"},
       false,
       u"/media/card/q/",
       u"/media/card/q/",
       u"/media/card/q/skins/",
       u"",
       u"/media/card/q/"},
      {"an installed bin/ without skins uses the XDG defaults under home",
       {u"/opt/qv/bin/", false, false, u"/home/ann", u"", u"", u""},
       true,
       u"/home/ann/.config/quorvane/",
       u"/home/ann/.local/state/quorvane/",
       u"/opt/qv/share/quorvane/skins/",
       u"/home/ann/.local/share/quorvane/skins/",
       u"/opt/qv/lib/quorvane/"},
      {"a writable bin/ without skins is still an installation",
       {u"/usr/local/bin/", false, true, u"/root/", u"", u"", u""},
       true,
       u"/root/.config/quorvane/",
       u"/root/.local/state/quorvane/",
       u"/usr/local/share/quorvane/skins/",
       u"/root/.local/share/quorvane/skins/",
       u"/usr/local/lib/quorvane/"},
      {"absolute XDG variables are taken, with or without a final slash",
       {u"/usr/bin/", false, false, u"/home/ann", u"/cfg", u"/st/", u"/data"},
       true,
       u"/cfg/quorvane/",
       u"/st/quorvane/",
       u"/usr/share/quorvane/skins/",
       u"/data/quorvane/skins/",
       u"/usr/lib/quorvane/"},
      {"relative XDG variables are ignored",
       {u"/usr/bin/", false, false, u"/home/ann/", u"cfg", u"st/", u"data"},
       true,
       u"/home/ann/.config/quorvane/",
       u"/home/ann/.local/state/quorvane/",
       u"/usr/share/quorvane/skins/",
       u"/home/ann/.local/share/quorvane/skins/",
       u"/usr/lib/quorvane/"},
      {"a shared program folder the user may not write brings its skins and plug-ins",
       {u"/srv/q/", true, false, u"/home/ann", u"", u"", u""},
       true,
       u"/home/ann/.config/quorvane/",
       u"/home/ann/.local/state/quorvane/",
       u"/srv/q/skins/",
       u"/home/ann/.local/share/quorvane/skins/",
       u"/srv/q/"},
  };
  // SCOPED_TRACE puts the case text into every failure report from this pass.
  for (const FoldersCase& c : cases) {
    SCOPED_TRACE(c.what);
    const StateFolders f = decideStateFolders(c.environment);
    EXPECT_EQ(f.installed, c.installed);
    // The program folder comes back unchanged in every mode.
    EXPECT_EQ(f.programFolder, c.environment.programFolder);
    EXPECT_EQ(f.configFolder, c.config);
    EXPECT_EQ(f.stateFolder, c.state);
    EXPECT_EQ(f.skinsFolder, c.skins);
    EXPECT_EQ(f.userSkinsFolder, c.userSkins);
    EXPECT_EQ(f.pluginFolder, c.plugins);
  }
}

// Settings, preset and options files go under the config folder, and playlist and resume files
// under the state folder. File names are appended directly, so the folders must end in a slash.
TEST(StateFolders, EachFileHasItsFolder) {
  StateFolders f;
  f.configFolder = u"/c/";
  f.stateFolder = u"/s/";
  EXPECT_EQ(f.settingsFile(), u"/c/config.dat");
  EXPECT_EQ(f.presetFile(), u"/c/preset.eql");
  EXPECT_EQ(f.optionsFile(), u"/c/options.txt");
  EXPECT_EQ(f.playlistFile(), u"/s/playlist.qpl");
  EXPECT_EQ(f.resumeFile(), u"/s/resume.dat");
}

// userDirs is the text of a user-dirs.dirs file. existing lists the paths the existence check
// accepts, written without a final slash even though the result carries one.
struct MusicCase {
  const char* what;
  std::string userDirs;
  std::set<std::u16string> existing;
  std::u16string expected;
};

// Rules traced by the rows: the last XDG_MUSIC_DIR wins, and $HOME expands to home without
// doubling the slash ("$HOME/Musik" gives "/home/ann/Musik/"). A value that is relative,
// unterminated, missing or equal to home is rejected. Then ~/Music is used if it exists, otherwise
// home itself.
TEST(StateFolders, TheFirstBrowserFolderIsTheUsersMusic) {
  const std::u16string home = u"/home/ann/";
  const MusicCase cases[] = {
      {"XDG_MUSIC_DIR under $HOME",
       "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       {u"/home/ann/Musik", u"/home/ann/Music"},
       u"/home/ann/Musik/"},
      {"an absolute XDG_MUSIC_DIR",
       "XDG_MUSIC_DIR=\"/srv/songs/\"",
       {u"/srv/songs"},
       u"/srv/songs/"},
      {"the last assignment counts",
       "XDG_MUSIC_DIR=\"/a\"\nXDG_MUSIC_DIR=\"/b\"\n",
       {u"/a", u"/b"},
       u"/b/"},
      {"a named folder that is missing falls back to ~/Music",
       "XDG_MUSIC_DIR=\"$HOME/Gone\"",
       {u"/home/ann/Music"},
       u"/home/ann/Music/"},
      {"a relative value is not valid",
       "XDG_MUSIC_DIR=\"Songs\"",
       {u"Songs", u"/home/ann/Music"},
       u"/home/ann/Music/"},
      {"set to home itself means none",
       "XDG_MUSIC_DIR=\"$HOME/\"",
       {u"/home/ann", u"/home/ann/Music"},
       u"/home/ann/Music/"},
      {"no file and no ~/Music: home", "", {}, home},
      {"an unterminated value is ignored", "XDG_MUSIC_DIR=\"/srv/songs", {u"/srv/songs"}, home},
  };
  for (const MusicCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The existence check answers only from c.existing, so the real file system is never
    // consulted.
    EXPECT_EQ(musicFolder(home, c.userDirs,
                          [&c](const std::u16string& path) { return c.existing.count(path) > 0; }),
              c.expected);
  }
}

}  // namespace
