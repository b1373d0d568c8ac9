/*
 * Decides where configuration, state, skins and plug-ins live. findStateFolders gathers the
 * executable's folder, two probes of it, $HOME and the XDG base variables. decideStateFolders
 * depends only on that argument and turns it into a StateFolders value, whose accessors join a
 * folder with each file name. makeStateFolders then creates the user's folders. Separately, the
 * music folder comes from parsing user-dirs.dirs text for XDG_MUSIC_DIR.
 */
#include "app/state_folders.h"

#include <cstdint>
#include <vector>

#include "app/playlist/playlist_file.h"
#include "app/playlist/resume_file.h"
#include "app/settings/options_file.h"
#include "app/settings/settings_file.h"
#include "dialogs/equalizer_presets.h"
#include "platform/system/files.h"
#include "platform/system/user_folders.h"
#include "util/utf.h"

namespace qv::app {

namespace {

constexpr std::u16string_view kProgramName = u"quorvane/";
// Longer files are not a user-dirs.dirs a person wrote; the music folder
// then falls back to ~/Music.
constexpr size_t kUserDirsMaxBytes = 64 * 1024;

// An empty folder stays empty rather than becoming "/".
std::u16string withSlash(std::u16string folder) {
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

// A base directory variable counts only when it is absolute; otherwise the
// default under home is used.
std::u16string baseFolder(const std::u16string& variable, const std::u16string& home,
                          std::u16string_view fallback) {
  // Example: XDG_CONFIG_HOME="conf" is ignored and gives home + ".config/"; "/x" gives "/x/".
  if (!variable.empty() && variable.front() == u'/') return withSlash(variable);
  return home + std::u16string(fallback);
}

// The folder above programFolder: the prefix of an installed bin/.
std::u16string parentFolder(const std::u16string& folder) {
  // Example: for "/usr/bin/" the search starts at the 'n' before the last '/', finds index 4 and
  // gives "/usr/". A single character, or a folder with no earlier '/', comes back unchanged.
  if (folder.size() < 2) return folder;
  const size_t separator = folder.rfind(u'/', folder.size() - 2);
  return separator == std::u16string::npos ? folder : folder.substr(0, separator + 1);
}

}  // namespace

std::u16string StateFolders::settingsFile() const {
  return configFolder + std::u16string(kSettingsFileName);
}
std::u16string StateFolders::presetFile() const {
  return configFolder + std::u16string(dialogs::kPresetFileName);
}
std::u16string StateFolders::optionsFile() const {
  return configFolder + std::u16string(kOptionsFileName);
}
std::u16string StateFolders::playlistFile() const {
  return stateFolder + std::u16string(kPlaylistFileName);
}
std::u16string StateFolders::resumeFile() const {
  return stateFolder + std::u16string(kResumeFileName);
}

StateFolders portableFolders(const std::u16string& programFolder) {
  StateFolders folders;
  folders.programFolder = programFolder;
  folders.configFolder = programFolder;
  folders.stateFolder = programFolder;
  folders.skinsFolder = programFolder + u"skins/";
  folders.pluginFolder = programFolder;
  return folders;
}

StateFolders decideStateFolders(const StateEnvironment& environment) {
  // Both probes must hold. A program folder with skins/ that cannot be written takes the installed
  // layout below.
  if (environment.programFolderHoldsSkins && environment.programFolderWritable)
    return portableFolders(environment.programFolder);
  // With $HOME unset, every XDG default falls under "/".
  const std::u16string home = withSlash(environment.home.empty() ? u"/" : environment.home);
  const std::u16string prefix = parentFolder(environment.programFolder);
  StateFolders folders;
  folders.installed = true;
  folders.programFolder = environment.programFolder;
  folders.configFolder =
      baseFolder(environment.xdgConfigHome, home, u".config/") + std::u16string(kProgramName);
  folders.stateFolder =
      baseFolder(environment.xdgStateHome, home, u".local/state/") + std::u16string(kProgramName);
  folders.userSkinsFolder = baseFolder(environment.xdgDataHome, home, u".local/share/") +
                            std::u16string(kProgramName) + u"skins/";
  // A program folder with skins/ that this user may not write (a shared
  // copy) still brings its skins; an installed bin/ has them in share/.
  folders.skinsFolder = environment.programFolderHoldsSkins ? environment.programFolder + u"skins/"
                                                            : prefix + u"share/quorvane/skins/";
  // A program folder holding skins/ also supplies the plug-ins, even in the installed layout.
  folders.pluginFolder =
      environment.programFolderHoldsSkins ? environment.programFolder : prefix + u"lib/quorvane/";
  return folders;
}

StateFolders findStateFolders() {
  StateEnvironment environment;
  environment.programFolder = platform::programFolder();
  environment.programFolderHoldsSkins = platform::nameExists(environment.programFolder + u"skins/");
  environment.programFolderWritable = platform::folderWritable(environment.programFolder);
  environment.home = platform::environmentVariable("HOME");
  environment.xdgConfigHome = platform::environmentVariable("XDG_CONFIG_HOME");
  environment.xdgStateHome = platform::environmentVariable("XDG_STATE_HOME");
  environment.xdgDataHome = platform::environmentVariable("XDG_DATA_HOME");
  return decideStateFolders(environment);
}

void makeStateFolders(const StateFolders& folders) {
  // Portable mode uses the program folder itself. Only the config and state folders are created,
  // never a skins folder.
  if (!folders.installed) return;
  platform::makeFolderTree(folders.configFolder);
  platform::makeFolderTree(folders.stateFolder);
}

std::u16string musicDirFromUserDirs(std::string_view text, const std::u16string& home) {
  constexpr std::string_view kKey = "XDG_MUSIC_DIR=\"";
  std::u16string found;
  size_t start = 0;
  // Each pass takes one line. start jumps past the newline, so a last line without one is still
  // read, and the loop ends once start passes the text.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Comment lines and other keys do not start with the key once leading blanks are removed, so
    // they are skipped.
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    const size_t close = line.find('"');
    if (close == std::string_view::npos) continue;
    std::string_view value = line.substr(0, close);
    std::u16string path;
    if (value.starts_with("$HOME")) {
      value.remove_prefix(5);
      // home ends with '/', and that slash is dropped so the '/' after $HOME is not doubled.
      // Example: "$HOME/Music/" with home "/home/a/" gives "/home/a/Music/", which becomes
      // "/home/a/Music" after trimming.
      path = home.substr(0, home.empty() ? 0 : home.size() - 1) + util::fromUtf8(value);
    } else if (value.starts_with("/")) {
      path = util::fromUtf8(value);
    } else {
      continue;  // only absolute or $HOME-relative paths are valid
    }
    while (path.size() > 1 && path.back() == u'/') path.pop_back();
    found = path;  // the last assignment counts, as in a shell
  }
  return found;
}

std::u16string findMusicFolder() {
  const std::u16string home = withSlash(platform::environmentVariable("HOME"));
  // withSlash leaves an unset $HOME empty, and then the root is the answer without reading any
  // file.
  if (home.empty()) return u"/";
  const std::u16string configHome =
      baseFolder(platform::environmentVariable("XDG_CONFIG_HOME"), home, u".config/");
  std::vector<uint8_t> bytes;
  // Whatever bytes arrive are parsed. A text that names no XDG_MUSIC_DIR leaves musicFolder to its
  // Music/ and home fallbacks.
  platform::readWholeFile(configHome + u"user-dirs.dirs", bytes, kUserDirsMaxBytes);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // musicFolder passes paths without a trailing '/', so one is added before asking nameExists.
  return musicFolder(home, text,
                     [](const std::u16string& path) { return platform::nameExists(path + u"/"); });
}

}  // namespace qv::app
