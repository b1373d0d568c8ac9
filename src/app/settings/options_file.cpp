#include "app/settings/options_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/system/files.h"

namespace qv::app {

namespace {

// An options file is a few lines; anything larger is not one of ours.
constexpr size_t kMaxOptionsBytes = 64 * 1024;

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// key and value of a "key = value" line; false for other lines.
bool split(std::string_view line, std::string_view& key, std::string_view& value) {
  line = trimmed(line);
  if (line.empty() || line.front() == '#') return false;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = trimmed(line.substr(0, equals));
  value = trimmed(line.substr(equals + 1));
  return !key.empty();
}

}  // namespace

bool OptionsFile::load(std::u16string_view path) {
  lines_.clear();
  loadFailed_ = false;
  if (!platform::nameExists(path)) return true;
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(path, bytes, kMaxOptionsBytes)) {
    loadFailed_ = true;
    return false;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    lines_.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return true;
}

bool OptionsFile::save(std::u16string_view path) const {
  if (loadFailed_) return false;
  std::string text;
  for (const std::string& line : lines_) text += line + '\n';
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  return platform::replaceFileAtomically(path, bytes);
}

int OptionsFile::indexOf(std::string_view key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view lineKey, value;
    if (split(lines_[i], lineKey, value) && lowered(lineKey) == lowered(key))
      return static_cast<int>(i);
  }
  return -1;
}

bool OptionsFile::getBool(std::string_view key, bool fallback) const {
  const int index = indexOf(key);
  if (index < 0) return fallback;
  std::string_view lineKey, value;
  split(lines_[static_cast<size_t>(index)], lineKey, value);
  const std::string v = lowered(value);
  if (v == "true" || v == "on" || v == "yes" || v == "1") return true;
  if (v == "false" || v == "off" || v == "no" || v == "0") return false;
  return fallback;
}

void OptionsFile::setBool(std::string_view key, bool value) {
  std::string line = std::string(key) + " = " + (value ? "true" : "false");
  const int index = indexOf(key);
  if (index < 0)
    lines_.push_back(std::move(line));
  else
    lines_[static_cast<size_t>(index)] = std::move(line);
}

}  // namespace qv::app
