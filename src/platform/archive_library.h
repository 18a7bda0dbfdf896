// SPDX-License-Identifier: GPL-3.0-or-later
// libarchive, loaded the first time a run reads an archive.  Linked in,
// it would be mapped at every start with the dozen libraries it needs
// (ICU and libxml2 among them), which costs a run that reads no archive
// several milliseconds.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "platform/failure.h"

class archive_library {
 public:
  // `soname`: the library's file name, as its package installs it.
  explicit archive_library(const char* soname = default_soname) : soname_(soname) {}
  static constexpr const char* default_soname = "libarchive.so.13";
  ~archive_library();
  archive_library(const archive_library&) = delete;
  archive_library& operator=(const archive_library&) = delete;

  // Loads the library once; false with the reason in `why` when it
  // cannot be, then and at every later call.
  bool load(failure* why);

  // The functions of it that archive descriptions use, set by load().
  decltype(&::archive_read_new) read_new = nullptr;
  decltype(&::archive_read_free) read_free = nullptr;
  decltype(&::archive_read_support_format_zip_seekable) support_zip_seekable = nullptr;
  decltype(&::archive_read_support_format_lha) support_lha = nullptr;
  decltype(&::archive_read_set_read_callback) set_read_callback = nullptr;
  decltype(&::archive_read_set_seek_callback) set_seek_callback = nullptr;
  decltype(&::archive_read_set_skip_callback) set_skip_callback = nullptr;
  decltype(&::archive_read_set_callback_data) set_callback_data = nullptr;
  decltype(&::archive_read_open1) open1 = nullptr;
  decltype(&::archive_read_next_header) next_header = nullptr;
  decltype(&::archive_read_data) read_data = nullptr;
  decltype(&::archive_entry_pathname) entry_pathname = nullptr;
  decltype(&::archive_entry_is_encrypted) entry_is_encrypted = nullptr;

 private:
  const char* soname_;
  void* handle_ = nullptr;
  bool tried_ = false;
  failure error_;
};
