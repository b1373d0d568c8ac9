/*
 * Keeps the options text as a list of lines. Each line holds its original text and, for a key
 * line, its trimmed key and value. Lookups read the parsed keys, set rewrites or appends lines,
 * and text() joins them again, so lines that no set touched come back unchanged.
 */
#include "app/settings/options_file.h"

#include <algorithm>
#include <span>

#include "platform/system/files.h"

namespace qv::app {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

OptionsFile OptionsFile::parse(std::string_view text) {
  OptionsFile options;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Only the final '\r' is removed, so any spacing inside the kept text survives. Text ending in
    // '\n' adds no empty last line, because the loop stops once the remaining text is empty.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Line line{std::string(raw), {}, {}};
    const std::string_view content = trimmed(raw);
    const size_t equals = content.find('=');
    // A line counts as a key line only when its trimmed content does not start with '#' and holds
    // an '='. A line like "= x" gives an empty key, which value and set never match.
    if (!content.empty() && content.front() != '#' && equals != std::string_view::npos) {
      line.key = std::string(trimmed(content.substr(0, equals)));
      line.value = std::string(trimmed(content.substr(equals + 1)));
    }
    options.lines_.push_back(std::move(line));
  }
  return options;
}

std::string OptionsFile::text() const {
  std::string out;
  // Every line is written with '\n', so text that had no final newline gains one.
  for (const Line& line : lines_) out += line.text + "\n";
  return out;
}

std::optional<std::string> OptionsFile::value(std::string_view key) const {
  // Searches from the end, so when a key is repeated the last line wins.
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line)
    if (!line->key.empty() && line->key == key) return line->value;
  return std::nullopt;
}

bool OptionsFile::flag(std::string_view key, bool fallback) const {
  const std::optional<std::string> v = value(key);
  if (!v) return fallback;
  // The comparison is made on a lower-cased copy, so "ON" reads as true. Anything else, such as
  // "2" or an empty value, gives fallback.
  const std::string word = lowered(*v);
  if (word == "1" || word == "yes" || word == "true" || word == "on") return true;
  if (word == "0" || word == "no" || word == "false" || word == "off") return false;
  return fallback;
}

void OptionsFile::set(std::string_view key, std::string_view value) {
  const std::string text = std::string(key) + " = " + std::string(value);
  bool found = false;
  for (Line& line : lines_) {
    // Rewrites every line with this key, not just the last, so repeated keys all agree. The old
    // line's spacing is replaced by "key = value".
    if (line.key.empty() || line.key != key) continue;
    line = {text, std::string(key), std::string(value)};
    found = true;
  }
  if (!found) lines_.push_back({text, std::string(key), std::string(value)});
}

OptionsFile loadOptions(std::u16string_view programFolder) {
  std::vector<uint8_t> bytes;
  const std::u16string path = std::u16string(programFolder) + std::u16string(kOptionsFileName);
  // A file that cannot be read, or exceeds kMaxOptionsFileBytes, gives empty options. The folder
  // is joined to the file name with no separator added.
  if (!platform::readWholeFile(path, bytes, kMaxOptionsFileBytes)) return {};
  return OptionsFile::parse(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool saveOptions(std::u16string_view programFolder, const OptionsFile& options) {
  const std::string text = options.text();
  const std::u16string path = std::u16string(programFolder) + std::u16string(kOptionsFileName);
  return platform::replaceFileAtomically(
      path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace qv::app
