// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/disc_run.h"

#include <filesystem>
#include <sstream>

#include "support/run_zentraf.h"

disc_run convert_disc(const test_dir& td, const std::string& root, const std::vector<std::string>& options,
                      const std::string& desc_col) {
  // An earlier call with the same `td` leaves its files here, and they would be taken below for
  // this run's.
  std::filesystem::remove_all(td.at("out"));
  td.mkdir("out");
  std::vector<std::string> args = {"-q", "--areas", td.at("out/AREAS")};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {root, td.at("out") + "/", desc_col});
  run_result r = zentraf(args);
  disc_run c{r.status, td.list("out"), {}, ""};
  std::istringstream names(c.names);
  // Reads up to white space, so a name with a space in it would come out as two.
  for (std::string name; names >> name;) {
    // Skipped for `listings` only; `c.names` keeps whatever the directory listed.
    if (name == "AREAS" || name == ".zentraf-listings") continue;
    c.listings.push_back(name + ":" + td.read("out/" + name));
  }
  if (td.exists("out/AREAS")) c.areas = td.read("out/AREAS");
  return c;
}
