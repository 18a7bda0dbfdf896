// SPDX-License-Identifier: GPL-3.0-or-later
#include "rerun.h"

#include "platform/dos_rules.h"

failure rerun::load(const std::string& root, const std::string& prefix, std::string_view list_file,
                    replace_context& files, bool replace_other) {
  replace_other_ = replace_other;
  list_file_ = list_file;
  dir_ = dir_of(prefix);
  record_path_ = dir_ + std::string(record_name);
  failure why;
  if (!find_disc_identity(root, &disc_, &why)) return {};
  std::shared_ptr<const listing_dir> dir = files.handle_of(dir_);
  // The bytes are let go once parsed: the record tells whether it changed.
  std::string old_text;
  why = read_small_file(dir.get(), record_path_, max_record, &old_text);
  // No directory, or a path too long for one: the first listing will
  // say so, as a run without a record would.
  if (why.what() == failure::kind::absent || why.what() == failure::kind::bad_name) {
    old_text.clear();
    why = {};
  }
  if (why) return why;
  std::string fault;
  if (!record_.parse(old_text, &fault))
    return failure::image(failure::kind::damaged, "read", record_path_, fault);
  active_ = true;
  return {};
}

bool rerun::may_write(const std::string& path, std::string* other) const {
  if (!active_ || replace_other_) return true;
  const disc_identity* owner = record_.owner(name_of(path));
  if (!owner || *owner == disc_) return true;
  *other = disc_words(*owner);
  return false;
}

void rerun::wrote(const std::string& path) {
  if (!active_) return;
  std::string_view name = name_of(path);
  if (!record_name_ok(name)) return;  // the record's own name, or none: never a listing's
  record_.set(name, disc_);
}

void rerun::kept(const std::string& path) {
  if (active_) record_.mark(name_of(path));
}

// A listing that is no longer a regular file (a link put in its place, a
// directory) is the sysop's now: it leaves the record and stays.  One
// that cannot be removed stays in the record, to be tried again.
std::vector<rerun_message> rerun::finish(bool whole_disc, replace_context& files) {
  std::vector<rerun_message> said;
  if (!active_) return said;
  std::shared_ptr<const listing_dir> dir = files.handle_of(dir_);
  if (whole_disc) {
    for (const std::string& name : record_.unmarked_of(disc_)) {
      std::string path = dir_ + name;
      failure why = list_file_.empty() ? remove_plain_file(dir.get(), path)
                                       : remove_file_and_dir(dir.get(), path, list_file_);
      if (!list_file_.empty()) path += "/" + list_file_;
      if (!why) {
        said.push_back({false, "Removed " + path + ": the disc no longer gives this listing\n"});
      } else if (why.what() != failure::kind::absent && why.what() != failure::kind::bad_name) {
        said.push_back({true, "Error: cannot remove " + path + ": " + why.why() + "\n"});
        continue;
      }
      record_.erase(name);
    }
  }
  if (!record_.changed()) return said;
  failure why;
  std::unique_ptr<replace_file> file = replace_file::create(record_path_, files, &why);
  if (!file) {
    said.push_back({true, "Error: cannot open output file " + record_path_ + ": " + why.why() + "\n"});
    return said;
  }
  // As it stands, line feeds alone; in pieces, so that a record of many
  // listings is never held twice.
  record_.text_in_pieces([&file](std::string_view piece) { file->out().write_dos(piece); });
  if (!file->commit(&why))
    said.push_back({true, "Error: cannot write output file " + record_path_ + ": " + why.why() + "\n"});
  return said;
}
