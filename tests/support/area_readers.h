// SPDX-License-Identifier: GPL-3.0-or-later
// Readers of the boards' area definitions, written from each board's own
// rules for them, to read back what a run writes.  Each gives what the
// board would take and, in `faults`, every way the file breaks the
// board's rules (empty when it keeps them).
#pragma once

#include <map>
#include <string>
#include <vector>

// A record of PCBoard's DIR.LST, its fields with the blanks after them cut.
struct dir_lst_record {
  std::string dir_path, dsk_path, dir_desc;
  int sort_type;
};
// Records of 96 bytes: DirPath 30, DskPath 30, DirDesc 35, SortType one
// byte from 0 to 4; blanks fill each field, no byte ends one.
std::vector<dir_lst_record> read_dir_lst(const std::string& bytes, std::vector<std::string>* faults);

// The lines of DLPATH.LST: each ends in CR LF, and is a DOS path ending
// in a backslash.
std::vector<std::string> read_dlpath_lst(const std::string& bytes, std::vector<std::string>* faults);

// The [[area]] tables of an icy_board dir.toml, each key with its string
// value unescaped.  Each area has name, path, metadata_path and password
// (which has no default), sort_order one of NoSort, FileName, FileDate,
// sort_direction Ascending or Descending; the file is UTF-8 and each
// value a basic string.
std::vector<std::map<std::string, std::string>> read_dir_toml(const std::string& text,
                                                              std::vector<std::string>* faults);

// The sections of a Synchronet dirs.ini as SCFG imports them: the code
// each section becomes (after SCFG's own code rule), its description,
// name and path.  Codes are unique; description at most 60 characters,
// name 25, path 100.
struct ini_dir {
  std::string code, description, name, path;
};
std::vector<ini_dir> read_dirs_ini(const std::string& text, std::vector<std::string>* faults);

// SCFG's rule for an internal code: characters up to a blank, from 0x80
// up and * ? . \ / | < > : " ; , % left out, upper case, and when longer
// than 16, only letters and digits, cut to 16.
std::string synchronet_code(const std::string& section);

// The FileArea blocks of a Maximus FILEAREA.CTL: each keyword of a block
// with the rest of its line.  SILT ends a line at "%" or ";"; an area's
// name holds no "."; a block ends with End FileArea.
std::vector<std::map<std::string, std::string>> read_filearea_ctl(const std::string& text,
                                                                  std::vector<std::string>* faults);

// The areas ENiGMA's import takes from a FILEBONE.NA, read as its pattern
// reads them: Area, the directory (one word), a digit, "!", the title.
// Titles are unique ignoring case, as their tags must be.
struct na_area {
  std::string dir, title;
};
std::vector<na_area> read_filebone_na(const std::string& text, std::vector<std::string>* faults);
