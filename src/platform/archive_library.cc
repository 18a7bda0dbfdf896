// SPDX-License-Identifier: GPL-3.0-or-later
// libarchive opened with dlopen, by the file name its package installs.
#include "platform/archive_library.h"

#include <dlfcn.h>

#include <string>

namespace {

// F is deduced from the member passed in, so the pointer has the type libarchive's header
// declares. The cast checks nothing, so name and member must be kept in step by hand.
template <typename F>
bool take(void* handle, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(handle, name));
  return *f != nullptr;
}

}  // namespace

archive_library::~archive_library() {
  if (handle_) dlclose(handle_);
}

bool archive_library::load(failure* why) {
  if (!tried_) {
    // Set before the attempt, so a failure is remembered in error_ and later calls do not try
    // again.
    tried_ = true;
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first function not found, which leaves that lookup's error for
    // dlerror() below.
    bool all = handle_ && take(handle_, "archive_read_new", &read_new) &&
               take(handle_, "archive_read_free", &read_free) &&
               take(handle_, "archive_read_support_format_zip_seekable", &support_zip_seekable) &&
               take(handle_, "archive_read_support_format_lha", &support_lha) &&
               take(handle_, "archive_read_set_read_callback", &set_read_callback) &&
               take(handle_, "archive_read_set_seek_callback", &set_seek_callback) &&
               take(handle_, "archive_read_set_skip_callback", &set_skip_callback) &&
               take(handle_, "archive_read_set_callback_data", &set_callback_data) &&
               take(handle_, "archive_read_open1", &open1) &&
               take(handle_, "archive_read_next_header", &next_header) &&
               take(handle_, "archive_read_data", &read_data) &&
               take(handle_, "archive_entry_pathname", &entry_pathname) &&
               take(handle_, "archive_entry_is_encrypted", &entry_is_encrypted);
    if (!all) {
      // Read before dlclose(), which could replace the message.
      const char* reason = dlerror();
      error_ = failure::image(failure::kind::other, "load", soname_,
                              reason ? reason : "a function is missing");
      // Pointers found before the missing one stay set, so none may be called once load() has
      // returned false.
      if (handle_) dlclose(handle_);
      handle_ = nullptr;
    }
  }
  if (error_ && why) *why = error_;
  return !error_;
}
