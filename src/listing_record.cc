// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_record.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "control_bytes.h"

namespace {

const char header[] = "listing\tkind\tsource\tsize\tdevice\tinode\n";

// A field longer than this, escapes and all, is no field of ours: the
// longest path a tree's root can have, each byte escaped.
constexpr size_t max_field = 4 * 4096;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The field `text` stands for, its escapes undone; false for an escape
// that escaped() never writes, or a control character left raw.
bool unescaped(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_control(c)) return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 'x': {
        if (i + 2 >= text.size()) return false;
        int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// A whole number of at most 20 digits that fits 64 bits.
bool number(std::string_view text, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

std::string number_field(uint64_t value) { return std::to_string(value); }

// The six fields of `line`, or false when it has another count.
bool split_fields(std::string_view line, std::string_view (&fields)[6]) {
  size_t n = 0;
  for (;;) {
    size_t tab = line.find('\t');
    if (n == 6) return false;
    fields[n++] = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return n == 6;
}

// The listing and the disc of one line; the reason when it is none.
std::string parse_line(std::string_view line, std::string* name, disc_identity* disc) {
  std::string_view f[6];
  if (!split_fields(line, f)) return "not six fields parted by tabs";
  for (std::string_view field : f)
    if (field.size() > max_field) return "a field longer than " + std::to_string(max_field) + " bytes";
  if (!unescaped(f[0], name) || !record_name_ok(*name)) return "no listing name of this directory";
  if (!unescaped(f[2], &disc->source)) return "a bad escape in the source";
  if (f[1] == "image") {
    disc->what = disc_identity::kind::image;
    disc->device = disc->inode = 0;
    if (!number(f[3], &disc->size) || f[4] != "-" || f[5] != "-")
      return "an image needs its size, and no device or inode";
  } else if (f[1] == "tree") {
    disc->what = disc_identity::kind::tree;
    disc->size = 0;
    if (f[3] != "-" || !number(f[4], &disc->device) || !number(f[5], &disc->inode))
      return "a tree needs its device and inode, and no size";
  } else {
    return "a kind other than tree or image";
  }
  return "";
}

}  // namespace

bool record_name_ok(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name != record_name && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

namespace {

// Appends `field` to `out` as the record writes it.
void append_escaped(std::string* out, std::string_view field) {
  static constexpr char digits[] = "0123456789abcdef";
  auto plain = [](char c) { return c != '\\' && !is_control(c); };
  if (std::all_of(field.begin(), field.end(), plain)) {  // most are
    out->append(field);
    return;
  }
  for (char c : field) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\\') *out += "\\\\";
    else if (c == '\t') *out += "\\t";
    else if (c == '\n') *out += "\\n";
    else if (c == '\r') *out += "\\r";
    else if (is_control(static_cast<char>(u))) out->append("\\x").append(1, digits[u >> 4]).append(1, digits[u & 15]);
    else *out += c;
  }
}

}  // namespace

std::string escaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  append_escaped(&out, field);
  return out;
}

std::string disc_words(const disc_identity& disc) {
  if (disc.what == disc_identity::kind::image)
    return "the image of volume " + escaped(disc.source) + " (" + number_field(disc.size) + " bytes)";
  return "the tree " + escaped(disc.source) + " (device " + number_field(disc.device) + ", inode " +
         number_field(disc.inode) + ")";
}

void listing_record::clear() {
  discs_.clear();
  fields_.clear();
  disc_keys_.clear();
  last_disc_ = SIZE_MAX;
  sorted_ = true;
  names_.clear();
  entries_.clear();
  slots_.clear();
  as_written_ = true;
  dirty_ = false;
}

// While it reads, it checks whether each line is as text() would write it
// and the names come in text()'s order: then an unchanged record need not
// be written again, and its bytes need not be kept to tell.
bool listing_record::parse(std::string_view text, std::string* why) {
  clear();
  if (text.empty()) return true;
  auto refuse = [&](std::string reason) {
    clear();
    *why = std::move(reason);
    return false;
  };
  if (!text.starts_with(header)) return refuse("line 1: not the record's header");
  if (text.back() != '\n') return refuse("the last line has no line end");
  text.remove_prefix(sizeof header - 1);
  std::string name;
  disc_identity disc;
  for (size_t line_no = 2; !text.empty(); ++line_no) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string fault = parse_line(line, &name, &disc);
    if (fault.empty() && owner(name)) fault = "a listing named twice";
    if (!fault.empty()) return refuse("line " + std::to_string(line_no) + ": " + fault);
    auto index = static_cast<uint32_t>(disc_index(disc));
    if (as_written_) {
      // The line is its name (escaped only where it must be), a tab and
      // its disc's fields.
      const std::string& fields = fields_[index];
      size_t tab = line.size() - fields.size() - 1;
      as_written_ = line.size() > fields.size() && line.substr(tab + 1) == fields && line[tab] == '\t' &&
                    (name.size() == tab ? line.substr(0, tab) == name : escaped(name) == line.substr(0, tab));
    }
    add(name, index);
  }
  return true;
}

uint32_t listing_record::find(std::string_view name) const {
  if (slots_.empty()) return none;
  size_t mask = slots_.size() - 1;
  for (size_t at = std::hash<std::string_view>{}(name) & mask; slots_[at] != none; at = (at + 1) & mask)
    if (name_of(entries_[slots_[at]]) == name) return slots_[at];
  return none;
}

// The hash is kept at most half full, and doubled before it would be
// more.
void listing_record::add(std::string_view name, uint32_t disc) {
  if (2 * (entries_.size() + 1) > slots_.size()) {
    slots_.assign(std::max<size_t>(16, 2 * slots_.size()), none);
    size_t mask = slots_.size() - 1;
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      size_t at = std::hash<std::string_view>{}(name_of(entries_[i])) & mask;
      while (slots_[at] != none) at = (at + 1) & mask;
      slots_[at] = i;
    }
  }
  size_t mask = slots_.size() - 1;
  size_t at = std::hash<std::string_view>{}(name) & mask;
  while (slots_[at] != none) at = (at + 1) & mask;
  slots_[at] = static_cast<uint32_t>(entries_.size());
  if (sorted_ && !entries_.empty() && !(name_of(entries_.back()) < name)) sorted_ = false;
  entries_.push_back({static_cast<uint32_t>(names_.size()), disc, static_cast<uint8_t>(name.size()), false});
  names_.append(name);
}

const disc_identity* listing_record::owner(std::string_view name) const {
  uint32_t i = find(name);
  return i == none || entries_[i].disc == none ? nullptr : &discs_[entries_[i].disc];
}
// The disc fields of a line, as text() writes them: one key per disc.
std::string listing_record::disc_fields(const disc_identity& d) {
  bool image = d.what == disc_identity::kind::image;
  std::string out = image ? "image\t" : "tree\t";
  out.append(escaped(d.source));
  if (image) return out.append("\t").append(number_field(d.size)).append("\t-\t-");
  return out.append("\t-\t").append(number_field(d.device)).append("\t").append(number_field(d.inode));
}

// Looked up in a map: a record from outside may name as many discs as
// it has lines.
size_t listing_record::disc_index(const disc_identity& disc) {
  // Lines of one disc come in a row.
  if (last_disc_ < discs_.size() && discs_[last_disc_] == disc) return last_disc_;
  std::string fields = disc_fields(disc);
  auto [it, added] = disc_keys_.emplace(fields, discs_.size());
  if (added) {
    discs_.push_back(disc);
    fields_.push_back(std::move(fields));
  }
  last_disc_ = it->second;
  return it->second;
}

void listing_record::set(std::string_view name, const disc_identity& disc) {
  auto index = static_cast<uint32_t>(disc_index(disc));
  uint32_t i = find(name);
  if (i == none) {
    add(name, index);
    i = static_cast<uint32_t>(entries_.size() - 1);
    dirty_ = true;
  } else if (entries_[i].disc != index) {
    entries_[i].disc = index;
    dirty_ = true;
  }
  entries_[i].marked = true;
}

void listing_record::erase(std::string_view name) {
  uint32_t i = find(name);
  if (i == none || entries_[i].disc == none) return;
  entries_[i].disc = none;
  entries_[i].marked = false;
  dirty_ = true;
}

void listing_record::mark(std::string_view name) {
  uint32_t i = find(name);
  if (i != none && entries_[i].disc != none) entries_[i].marked = true;
}

// Only the entries taken are sorted: a run that wrote every listing of
// its disc again leaves none for unmarked_of() to sort.
template <typename Take>
std::vector<uint32_t> listing_record::in_order(Take take) const {
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].disc != none && take(entries_[i])) order.push_back(i);
  if (!sorted_)
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return name_of(entries_[a]) < name_of(entries_[b]); });
  return order;
}

std::vector<std::string> listing_record::names_where(const disc_identity& disc, bool unmarked) const {
  std::vector<bool> of_disc(discs_.size());
  for (size_t i = 0; i < discs_.size(); ++i) of_disc[i] = discs_[i] == disc;
  std::vector<std::string> names;
  for (uint32_t i : in_order([&](const entry& e) { return !(unmarked && e.marked) && of_disc[e.disc]; }))
    names.emplace_back(name_of(entries_[i]));
  return names;
}

std::vector<std::string> listing_record::names_of(const disc_identity& disc) const {
  return names_where(disc, false);
}

std::vector<std::string> listing_record::unmarked_of(const disc_identity& disc) const {
  return names_where(disc, true);
}

std::string listing_record::text() const {
  std::string out;
  text_in_pieces([&out](std::string_view s) { out.append(s); });
  return out;
}

void listing_record::text_in_pieces(const std::function<void(std::string_view)>& put,
                                    size_t piece) const {
  std::string out = header;
  out.reserve(piece + 1024);
  for (uint32_t i : in_order([](const entry&) { return true; })) {
    append_escaped(&out, name_of(entries_[i]));
    out.append("\t").append(fields_[entries_[i].disc]).append("\n");
    if (out.size() >= piece) {
      put(out);
      out.clear();
    }
  }
  if (!out.empty()) put(out);
}
