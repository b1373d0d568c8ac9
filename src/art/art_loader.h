#pragma once
// Album art decoded off the user-interface thread. The user-interface thread
// asks for an entry's picture; a worker of the loader's own finds and decodes
// it and posts a message when it is ready. A newer request supersedes an older
// one: the older picture is dropped, whether it is still waiting or already
// being decoded.
//
// Thread: request and take from the user-interface thread only; the worker
// reads files and posts through the sink. Lock: mutex_ (innermost, never held
// while a file is decoded or a message is posted).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "platform/system/message_sink.h"
#include "platform/system/thread.h"

namespace qv::art {

class ArtLoader {
 public:
  using Finder = std::function<std::optional<platform::Surface>(
      std::u16string_view path, platform::Size, std::u16string* pictureFile)>;
  // finder finds and decodes one entry's picture (findAlbumArt; tests give
  // their own) and names the picture's file when it comes from one; sink receives message (first and second 0) after each decode
  // that is still wanted.
  ArtLoader(Finder finder, std::unique_ptr<platform::MessageSink> sink, uint32_t message);
  // Ends the worker after the decode under way, if any.
  ~ArtLoader();
  ArtLoader(const ArtLoader&) = delete;
  ArtLoader& operator=(const ArtLoader&) = delete;

  // The picture of the entry at path, no smaller than cover, is wanted now.
  void request(std::u16string path, platform::Size cover);
  // The latest request's outcome once decoded (an empty picture: the entry has
  // none), and only once; nothing while it is pending.
  std::optional<std::optional<platform::Surface>> take();
  // The file of the picture take() gave last; empty for a picture from inside
  // the entry's own file, or none.
  const std::u16string& pictureFile() const { return takenFile_; }

 private:
  struct Ask {
    std::u16string path;
    platform::Size cover;
    uint64_t number = 0;
  };
  void run();

  const Finder finder_;
  const std::unique_ptr<platform::MessageSink> sink_;
  const uint32_t message_;
  std::mutex mutex_;  // guards the fields below
  std::condition_variable wake_;
  std::optional<Ask> waiting_;                             // asked, not yet taken by the worker
  uint64_t latest_ = 0;                                    // number of the newest request
  std::optional<std::optional<platform::Surface>> ready_;  // the latest request's outcome
  std::u16string readyFile_;                               // and its picture's file
  bool stopping_ = false;
  std::unique_ptr<platform::Thread> worker_;  // started by the first request; UI thread only
  std::u16string takenFile_;                  // UI thread only
};

}  // namespace qv::art
