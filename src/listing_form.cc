// SPDX-License-Identifier: GPL-3.0-or-later
// The table of listing forms.  A new form is a file defining its
// listing_form and one row here.
#include "listing_form.h"

// Each form's one instance, defined in its own file.
const listing_form& dir_form();         // dir_form.cc
const listing_form& icyboard_form();    // icyboard_form.cc
const listing_form& synchronet_form();  // synchronet_form.cc
const listing_form& maximus_form();     // maximus_form.cc
const listing_form& enigma_form();      // enigma_form.cc

namespace {

struct form_row {
  std::string_view board;
  const listing_form& (*form)();
};

// The first row is the form a run takes unless told otherwise.
constexpr form_row forms[] = {
    {"pcboard", dir_form},
    {"icyboard", icyboard_form},
    {"synchronet", synchronet_form},
    {"maximus", maximus_form},
    {"enigma", enigma_form},
};

}  // namespace

const listing_form& default_listing_form() { return forms[0].form(); }

const listing_form* listing_form_named(std::string_view name) {
  for (const form_row& row : forms)
    if (row.board == name) return &row.form();
  return nullptr;
}

std::vector<std::string_view> listing_form_names() {
  std::vector<std::string_view> names;
  for (const form_row& row : forms) names.push_back(row.board);
  return names;
}
