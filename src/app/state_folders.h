#pragma once
// Where the player keeps its files, decided once at start. A program folder
// that holds skins/ and may be written keeps everything beside the executable
// (a handheld's app folder). Otherwise the program is installed under a
// prefix (bin/, lib/quorvane/, share/quorvane/skins/) that is never written:
// settings go under $XDG_CONFIG_HOME/quorvane/, the playlist and the resume
// file under $XDG_STATE_HOME/quorvane/, the user's own skins under
// $XDG_DATA_HOME/quorvane/skins/.

#include <string>
#include <string_view>

namespace qv::app {

// What the decision is made from; every folder ends with '/' when not empty.
struct StateEnvironment {
  std::u16string programFolder;
  bool programFolderHoldsSkins = false;
  bool programFolderWritable = false;
  std::u16string home;           // $HOME
  std::u16string xdgConfigHome;  // the variables as set, possibly empty
  std::u16string xdgStateHome;
  std::u16string xdgDataHome;
};

// Every folder ends with '/'.
struct StateFolders {
  bool installed = false;
  std::u16string programFolder;    // the executable's folder
  std::u16string configFolder;     // config.dat, preset.eql, options.txt
  std::u16string stateFolder;      // playlist.qpl, resume.dat
  std::u16string skinsFolder;      // the skins shipped with the program
  std::u16string userSkinsFolder;  // the user's own skins; empty when skinsFolder is theirs
  std::u16string pluginFolder;     // decoder plug-ins and the codec module

  std::u16string settingsFile() const;
  std::u16string presetFile() const;
  std::u16string optionsFile() const;
  std::u16string playlistFile() const;
  std::u16string resumeFile() const;
};

// Everything in programFolder, as on a handheld.
StateFolders portableFolders(const std::u16string& programFolder);
StateFolders decideStateFolders(const StateEnvironment& environment);
// The decision for the running executable and the user's environment.
StateFolders findStateFolders();
// Makes the user's folders of an installed program; nothing in portable mode.
void makeStateFolders(const StateFolders& folders);

// The user's music folder, ending with '/': XDG_MUSIC_DIR from the text of
// user-dirs.dirs when it names one that exists, else home's "Music/" when it
// exists, else home. exists answers for a folder path.
template <typename Exists>
std::u16string musicFolder(const std::u16string& home, std::string_view userDirs, Exists exists);
// The value of XDG_MUSIC_DIR in user-dirs.dirs text ("$HOME" expanded, no
// trailing '/'), or empty.
std::u16string musicDirFromUserDirs(std::string_view text, const std::u16string& home);
// The same for the running user, from $XDG_CONFIG_HOME/user-dirs.dirs.
std::u16string findMusicFolder();

template <typename Exists>
std::u16string musicFolder(const std::u16string& home, std::string_view userDirs, Exists exists) {
  std::u16string named = musicDirFromUserDirs(userDirs, home);
  if (!named.empty() && named != home.substr(0, home.size() - 1) && exists(named))
    return named + u'/';
  if (exists(home + u"Music")) return home + u"Music/";
  return home;
}

}  // namespace qv::app
