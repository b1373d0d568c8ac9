/*
 * Reads the playlist files of other players into full paths, and writes a playlist back as M3U8.
 * parseListFile drops a byte-order mark and picks UTF-8 or Latin-1. It splits the bytes into
 * bounded lines and takes entries from every non-comment line (M3U) or from the numbered FileN=
 * lines (PLS). It then drops URLs and turns each entry into a path joined to the list's folder,
 * folding "." and ".." in absolute ones. readListFile bounds the read and keeps only regular files
 * whose names match a song pattern. relativePath and m3u8Bytes go the other way, writing each
 * entry relative to the folder the new list sits in.
 */
#include "lists/m3u_pls_file.h"

#include <algorithm>
#include <utility>

#include "platform/system/files.h"
#include "util/path.h"
#include "util/text.h"
#include "util/utf.h"
#include "util/wildcard.h"

namespace qv::lists {

namespace {

constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

enum class Encoding { Utf8, Latin1 };

bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // Only the tail of text is compared, with letter case ignored as for file names, so "A.M3U8"
  // ends with ".m3u8".
  return util::CompareNames(text.substr(text.size() - suffix.size()), suffix) == 0;
}

// fromUtf8 turns each byte outside a valid sequence into a lone U+DC80..DCFF;
// valid UTF-8 gives none (a low surrogate there always follows a high one).
bool isValidUtf8(std::span<const uint8_t> bytes) {
  const std::u16string text =
      util::fromUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Skipping the low half keeps a proper pair from being taken for a lone low surrogate on the
      // next step.
      ++i;  // the pair's low half
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

std::u16string decode(std::string_view line, Encoding encoding) {
  if (encoding == Encoding::Utf8) return util::fromUtf8(line);
  std::u16string text;
  text.reserve(line.size());
  // Latin-1 maps each byte to the code point of the same value, so 0xE9 becomes U+00E9; the cast
  // through unsigned char keeps bytes above 0x7F from turning negative.
  for (char c : line) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return text;
}

std::string_view trimmed(std::string_view line) {
  // Only space, tab and carriage return count as blank, so a line ending in CR LF loses its CR
  // here.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

// "scheme://...": a stream, which the player does not open.
bool isUrl(std::string_view entry) {
  const size_t colon = entry.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = entry[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(i > 0 && other)) return false;
  }
  return true;
}

// The lines of bytes that fit the line limit, in order.
std::vector<std::string_view> linesOf(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // find gives npos on a last line without a break; min turns that into the end of the text.
    const size_t end = std::min(text.find('\n'), text.size());
    // A line over the limit is skipped whole rather than cut; an empty line is still kept as a
    // line.
    if (end <= kMaxListLineBytes) lines.push_back(text.substr(0, end));
    // Steps past the break, clamped so that a last line without one empties the text and ends the
    // loop.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// "FileN=value" with any letter case: N and the value; false for other lines.
bool plsFileLine(std::string_view line, uint64_t& number, std::string_view& value) {
  // Shorter lines cannot hold "File", a digit and '='. The first four bytes are compared ignoring
  // letter case.
  if (line.size() < 5 || util::CompareNames(util::fromUtf8(line.substr(0, 4)), u"file") != 0)
    return false;
  size_t i = 4;
  number = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    if (number < 1000000000) number = number * 10 + static_cast<uint64_t>(line[i] - '0');
  // No digits, no '=' right after them, or a line ending at the digits is not a file line.
  // Example: "File12=a.mp3" gives 12 and "a.mp3".
  if (i == 4 || i >= line.size() || line[i] != '=') return false;
  value = trimmed(line.substr(i + 1));
  return true;
}

// The raw entries of the list, in the order the list gives them.
std::vector<std::string_view> rawEntries(const std::vector<std::string_view>& lines, bool pls) {
  std::vector<std::string_view> entries;
  if (!pls) {
    for (std::string_view line : lines) {
      line = trimmed(line);
      // In M3U, every non-blank line not starting with '#' is an entry, so #EXTM3U and #EXTINF tag
      // lines are dropped.
      if (!line.empty() && line.front() != '#') entries.push_back(line);
    }
    return entries;
  }
  std::vector<std::pair<uint64_t, std::string_view>> numbered;
  for (std::string_view line : lines) {
    uint64_t number = 0;
    std::string_view value;
    if (plsFileLine(trimmed(line), number, value) && !value.empty())
      numbered.emplace_back(number, value);
  }
  // Entries are sorted by number, not by text, so File2 comes before File10; the stable sort keeps
  // equal numbers in file order.
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& item : numbered) entries.push_back(item.second);
  return entries;
}

std::u16string folderOf(std::u16string_view path) {
  const size_t separator = path.rfind(util::kPathSeparator);
  // The folder keeps its trailing separator: "/m/list.m3u" gives "/m/", and a path without any
  // separator gives an empty folder.
  return separator == std::u16string_view::npos ? std::u16string()
                                                : std::u16string(path.substr(0, separator + 1));
}

// "." and ".." folders taken out by their names, as the list's author meant
// them ("/a/b/../c" is "/a/c"); ".." at the root stays at the root.
std::u16string withoutDotFolders(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  // Scanning starts past the leading separator. Each piece between separators is a folder name,
  // and empty pieces (from "//") are skipped.
  size_t start = 1;  // path is absolute
  while (start <= path.size()) {
    const size_t end = std::min(path.find(util::kPathSeparator, start), path.size());
    const std::u16string_view part = path.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::u16string result;
  for (std::u16string_view part : parts) {
    result += util::kPathSeparator;
    result += part;
  }
  // Example: "/a/b/../c" gives parts a and b, ".." drops b, leaving "/a/c". "/.." leaves no parts
  // and becomes the root alone.
  return result.empty() ? std::u16string(1, util::kPathSeparator) : result;
}

}  // namespace

const std::vector<std::u16string>& listFilePatterns() {
  static const std::vector<std::u16string> patterns = {u"*.m3u", u"*.m3u8", u"*.pls"};
  return patterns;
}

bool isListFileName(std::u16string_view name) {
  for (const std::u16string& pattern : listFilePatterns())
    if (util::matchesWildcard(pattern, name)) return true;
  return false;
}

std::vector<std::u16string> parseListFile(std::u16string_view listPath,
                                          std::span<const uint8_t> bytes) {
  // The UTF-8 byte-order mark is taken off before the encoding test and the line split, so the
  // first entry does not start with it.
  if (bytes.size() >= 3 && std::equal(bytes.begin(), bytes.begin() + 3, kByteOrderMark))
    bytes = bytes.subspan(3);
  // An .m3u8 name forces UTF-8. Other lists are UTF-8 only when the whole file decodes without a
  // stray byte; otherwise every byte is read as Latin-1.
  const Encoding encoding =
      endsWithNoCase(listPath, u".m3u8") || isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Latin1;
  const std::u16string folder = folderOf(listPath);
  std::vector<std::u16string> paths;
  for (std::string_view entry : rawEntries(linesOf(bytes), endsWithNoCase(listPath, u".pls"))) {
    if (isUrl(entry)) continue;
    std::u16string path = decode(entry, encoding);
    std::replace(path.begin(), path.end(), u'\\', util::kPathSeparator);
    // A relative entry is joined to the list's folder. When that folder is empty, the entry stays
    // relative and the next line does not normalise it.
    if (path.front() != util::kPathSeparator) path.insert(0, folder);
    if (path.front() == util::kPathSeparator) path = withoutDotFolders(path);
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::u16string> readListFile(std::u16string_view listPath,
                                         const std::vector<std::u16string>& songPatterns) {
  // A pipe named like a list would block the open; only regular files are read.
  if (!platform::isRegularFile(listPath)) return {};
  platform::File file = platform::File::openForReading(listPath);
  if (!file) return {};
  // One byte more than the limit is asked for, so a file longer than the limit shows up as a read
  // longer than kMaxListFileBytes.
  std::vector<uint8_t> bytes(kMaxListFileBytes + 1);
  const int64_t got = file.read(bytes.data(), bytes.size());
  if (got < 0) return {};
  bytes.resize(static_cast<size_t>(got));
  if (bytes.size() > kMaxListFileBytes) {
    // Cut at the limit: the line running over it is incomplete and dropped.
    bytes.resize(kMaxListFileBytes);
    const auto lastBreak = std::find(bytes.rbegin(), bytes.rend(), uint8_t{'\n'});
    // rend minus the found iterator is the length up to and including the last break. With no
    // break in the cut part it is 0, and nothing is kept.
    bytes.resize(static_cast<size_t>(bytes.rend() - lastBreak));
  }
  std::vector<std::u16string> paths;
  for (std::u16string& path : parseListFile(listPath, bytes)) {
    const std::u16string name = util::fileNameOfPath(path);
    const bool song = std::any_of(songPatterns.begin(), songPatterns.end(),
                                  [&](const auto& p) { return util::matchesWildcard(p, name); });
    // An entry is kept only when its name matches a song pattern and it exists as a regular file.
    if (song && platform::isRegularFile(path)) paths.push_back(std::move(path));
  }
  return paths;
}

std::u16string relativePath(std::u16string_view path, std::u16string_view folder) {
  if (path.empty() || path.front() != util::kPathSeparator) return std::u16string(path);
  // The longest common run of whole folders.
  size_t common = 0;
  // common only moves forward at a separator, so a shared run inside a name does not count:
  // "/m/ab/" and "/m/ac/" share "/m/", giving common 3.
  for (size_t i = 0; i < path.size() && i < folder.size() && path[i] == folder[i]; ++i)
    if (folder[i] == util::kPathSeparator) common = i + 1;
  std::u16string relative;
  for (size_t i = common; i < folder.size(); ++i)
    if (folder[i] == util::kPathSeparator) relative += u"../";
  relative += path.substr(common);
  return relative;
}

std::vector<uint8_t> m3u8Bytes(const std::vector<std::u16string>& entries,
                               std::u16string_view folder) {
  std::string text = "#EXTM3U\n";
  for (const std::u16string& entry : entries) {
    text += util::toUtf8(relativePath(entry, folder));
    text += '\n';
  }
  return {text.begin(), text.end()};
}

}  // namespace qv::lists
