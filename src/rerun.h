// SPDX-License-Identifier: GPL-3.0-or-later
// What a run does with the record of its listing directory
// (listing_record.h): it refuses to replace another disc's listing, and
// once it has seen the whole disc it removes the listings it wrote in an
// earlier run that this one no longer writes, then records what it wrote.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing_record.h"
#include "platform/disc_identity.h"
#include "platform/failure.h"
#include "platform/replace_file.h"

// What finish() has to say, for the run to report.
struct rerun_message {
  bool error;  // else a note
  std::string text;
};

class rerun {
 public:
  // Reads the record of the listing directory of `prefix` (the listing
  // prefix), for the disc at `root`.  A disc whose identity cannot be
  // found (the walk will say why) leaves the record alone: every listing
  // may be written and none is removed.  The failure, for a record that
  // cannot be read or is no record, stops the run before it converts
  // anything: guessing could cost another disc its listings.
  // `list_file` is the form's: empty when a listing is the file of its
  // name, else the name of the list a listing is in a directory of its
  // name; the record names that directory.
  failure load(const std::string& root, const std::string& prefix, std::string_view list_file,
               replace_context& files, bool replace_other);

  // Whether the listing at `path` (the prefix and its name) may be
  // written; when the record says another disc wrote it, false with that
  // disc in words in `other`, unless --replace-other was given.
  bool may_write(const std::string& path, std::string* other) const;
  // The listing at `path` was written (or found unchanged) by this run.
  void wrote(const std::string& path);
  // The directory of the listing at `path` is still on the disc, but its
  // listing was left as it was (a list that could not be read): it stays.
  void kept(const std::string& path);

  // Ends the run's part in the record.  With `whole_disc` (the walk went
  // to its end, read every directory and converted one at least) each
  // listing the record says this disc wrote and this run neither wrote
  // nor kept is removed, if it is still a regular file.  Then the record
  // is replaced, when it changed.
  std::vector<rerun_message> finish(bool whole_disc, replace_context& files);

  const std::string& record_path() const { return record_path_; }

 private:
  // The name in the listing directory of the listing at `path`: the
  // listing's own, or that of the directory it is in.
  std::string_view name_of(const std::string& path) const {
    std::string_view name = std::string_view(path).substr(dir_.size());
    return name.substr(0, name.find('/'));
  }

  bool active_ = false;
  bool replace_other_ = false;
  disc_identity disc_;
  std::string list_file_;    // as load() took it
  std::string dir_;          // the listing directory, "" or ending in "/"
  std::string record_path_;  // dir_ and the record's name
  listing_record record_;  // what this run wrote or kept is marked there
};
