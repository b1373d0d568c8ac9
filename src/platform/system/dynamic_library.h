#pragma once
// Shared libraries loaded at run time (decoder plug-ins). The library stays
// mapped while the object lives; pointers looked up from it are valid only
// until then.

#include <string_view>

namespace qv::platform {

class DynamicLibrary {
 public:
  // Loads the library at path (a full path: a bare name would be searched for
  // in the system's library folders). Check isLoaded() for the result.
  static DynamicLibrary load(std::u16string_view path);

  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool isLoaded() const { return handle_ != nullptr; }
  explicit operator bool() const { return isLoaded(); }

  // Address of an exported symbol, or null when the library has none by that
  // name (or is not loaded).
  void* symbol(const char* name) const;

  // An exported C function as a function pointer type F, or null.
  template <typename F>
  F function(const char* name) const {
    return reinterpret_cast<F>(symbol(name));
  }

  // Unmaps the library; does nothing when none is loaded.
  void unload();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace qv::platform
