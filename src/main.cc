// SPDX-License-Identifier: GPL-3.0-or-later
int zentraf_main(int argc, char** argv);
// The value zentraf_main returns becomes the exit status of the process unchanged.
int main(int argc, char** argv) { return zentraf_main(argc, argv); }
