#pragma once
// The text file of options beside config.dat: one "key = value" per line, for
// settings that config.dat's fixed record has no room for. Lines this program
// does not know (comments, blank lines, keys of other versions) are kept as
// they are when the file is written again.
//
// Thread: user-interface thread only.

#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

inline constexpr std::u16string_view kOptionsFileName = u"options.txt";

// Which of a game controller's A and B confirms: on, B confirms and A goes back.
inline constexpr std::string_view kSwapABOption = "swap_a_b";

class OptionsFile {
 public:
  // Reads path; a missing or unreadable file gives no options. False only
  // when the file is there and cannot be read (or is far too large).
  bool load(std::u16string_view path);
  // Writes every line back, replacing path atomically; false on failure, and
  // without writing after a failed load, whose lines would be lost.
  bool save(std::u16string_view path) const;

  // The value of key as a switch ("true"/"false", "on"/"off", "yes"/"no",
  // "1"/"0", any letter case); fallback when the key is missing or its value
  // is none of these.
  bool getBool(std::string_view key, bool fallback) const;
  // Sets key to "true" or "false", in place when the key is there, else on a
  // new line at the end.
  void setBool(std::string_view key, bool value);

 private:
  // The line index holding key, or -1.
  int indexOf(std::string_view key) const;
  std::vector<std::string> lines_;
  bool loadFailed_ = false;
};

}  // namespace qv::app
