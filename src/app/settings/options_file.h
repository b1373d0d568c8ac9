#pragma once
// The options beyond config.dat (whose layout stays as it is), in a text file
// of their own beside it: UTF-8 lines of "key = value". Blank lines, lines
// starting with '#' and lines the program does not know are kept as they are,
// in their place, when the file is written again.
//
// Thread: user-interface thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

inline constexpr std::u16string_view kOptionsFileName = u"options.txt";
// A larger file is not read: the options are defaults then.
inline constexpr size_t kMaxOptionsFileBytes = 64 * 1024;

// Which of a game controller's A and B confirms: on, B confirms and A goes back.
inline constexpr std::string_view kSwapABOption = "swap_a_b";

class OptionsFile {
 public:
  static OptionsFile parse(std::string_view text);
  // The file's text: every line kept, each ending in '\n'.
  std::string text() const;

  // The value of the last line with key; none when no line has it.
  std::optional<std::string> value(std::string_view key) const;
  // 1, yes, true or on; 0, no, false or off (any letter case); otherwise fallback.
  bool flag(std::string_view key, bool fallback) const;
  // Rewrites the value of every line with key, or appends a line.
  void set(std::string_view key, std::string_view value);

 private:
  struct Line {
    std::string text;  // as read, without its line end
    std::string key;   // empty: kept as it is
    std::string value;
  };
  std::vector<Line> lines_;
};

// Reads the file in programFolder; missing, unreadable or too large: no options.
OptionsFile loadOptions(std::u16string_view programFolder);
// Replaces the file atomically.
bool saveOptions(std::u16string_view programFolder, const OptionsFile& options);

}  // namespace qv::app
