#include "platform/system/dynamic_library.h"

#include <dlfcn.h>

#include <string>

#include "util/utf.h"

namespace qv::platform {

DynamicLibrary DynamicLibrary::load(std::u16string_view path) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return DynamicLibrary();
  const std::string native = util::toUtf8(path);
  // RTLD_LOCAL keeps each plug-in's symbols to itself, so two plug-ins may
  // export the same names; RTLD_NOW reports missing dependencies at load.
  return DynamicLibrary(::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL));
}

DynamicLibrary::~DynamicLibrary() {
  unload();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) {
  other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    unload();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return ::dlsym(handle_, name);
}

void DynamicLibrary::unload() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace qv::platform
