#pragma once
// Tags read off the user-interface thread and kept per path for the run. The
// user-interface thread asks for a path's tags; the first time, the path is
// queued for a worker thread of the cache's own, which reads the file and
// posts a message when the tags are known, so the asker can look again.
//
// Thread: find from the user-interface thread only; the worker reads files
// and posts through the sink. Lock: mutex_ (innermost, never held while a file
// is read or a message is posted).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "face/track_tags.h"
#include "platform/system/message_sink.h"
#include "platform/system/thread.h"

namespace qv::face {

class TrackTagCache {
 public:
  using Reader = std::function<TagTexts(std::u16string_view path)>;
  // reader reads one file's tags (readTrackTags; tests give their own); sink
  // receives message (first and second 0) after each read.
  TrackTagCache(Reader reader, std::unique_ptr<platform::MessageSink> sink, uint32_t message);
  // Ends the worker after the read under way, if any.
  ~TrackTagCache();
  TrackTagCache(const TrackTagCache&) = delete;
  TrackTagCache& operator=(const TrackTagCache&) = delete;

  // The tags of path once read (empty texts for a file without them);
  // nothing while the read is pending, which the first call starts.
  std::optional<TagTexts> find(const std::u16string& path);

 private:
  void run();

  const Reader reader_;
  const std::unique_ptr<platform::MessageSink> sink_;
  const uint32_t message_;
  std::mutex mutex_;  // guards known_, queued_, pending_ and stopping_
  std::condition_variable wake_;
  std::map<std::u16string, TagTexts> known_;
  std::set<std::u16string> queued_;     // asked for and not known yet
  std::deque<std::u16string> pending_;  // newest first: the entry shown now is read next
  bool stopping_ = false;
  std::unique_ptr<platform::Thread> worker_;  // started by the first find; UI thread only
};

}  // namespace qv::face
