#include "listing.h"

#include <charconv>

static void emit(listing_out& out, std::string_view text) {
  out.screen->write(text);
  out.file->write(text);
}

// Left-aligned in `width` columns; a longer text is written whole.
static void append_left(std::string* line, std::string_view text, size_t width) {
  line->append(text);
  if (text.size() < width) line->append(width - text.size(), ' ');
}

static void append_right(std::string* line, std::string_view text, size_t width) {
  if (text.size() < width) line->append(width - text.size(), ' ');
  line->append(text);
}

void write_header(listing_out& out) {
  static const char header[] =
      "Filename       Size      Date    Description of File Contents\n"
      "============ ========  ========  "
      "============================================";
  out.screen->write("\n");
  emit(out, header);
}

// A date part in at least two digits, as "%02i" writes it.
static void append_two_digits(std::string* line, int value) {
  if (value >= 0 && value < 10) *line += '0';
  char text[16];
  *line += std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

void write_entry_line(listing_out& out, std::string_view name, uint64_t size,
                      int mo, int dy, int yr) {
  char size_text[24];
  char* size_end = std::to_chars(size_text, size_text + sizeof size_text, size).ptr;

  std::string line = "\n";
  append_left(&line, name, 12);
  line += ' ';
  append_right(&line, std::string_view(size_text, size_end - size_text), 8);
  line += "  ";
  append_two_digits(&line, mo);
  line += '-';
  append_two_digits(&line, dy);
  line += '-';
  append_two_digits(&line, yr);
  line += "  ";
  emit(out, line);
}

void write_offline_line(listing_out& out, std::string_view name) {
  std::string line = "\n";
  append_left(&line, name, 12);
  line += ' ';
  append_right(&line, "OFFLINE", 8);
  line += "  ";
  line.append(8, ' ');  // where the date would stand
  line += "  ";
  emit(out, line);
}

void write_desc_text(listing_out& out, std::string_view text) { emit(out, text); }

void write_cont_row(listing_out& out, std::string_view row) {
  std::string line = "\n";
  line.append(31, ' ');
  line += "| ";
  line += row;
  emit(out, line);
}
