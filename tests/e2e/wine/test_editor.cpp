// A stand-in for the sysop's editor in the Windows program's end-to-end tests: it writes the
// arguments it was given to EDITOR-ARGS.TXT in the working directory (one a line, so that a
// test sees how the command line was split) and adds a line to the file it was given.
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  std::ofstream args("EDITOR-ARGS.TXT", std::ios::binary);
  for (int i = 1; i < argc; ++i) args << argv[i] << "\r\n";
  if (argc != 2) return 3;
  std::ofstream file(argv[1], std::ios::binary | std::ios::app);
  if (!file) return 4;
  file << "`2A line the editor added.\r\n";
  return file ? 0 : 5;
}
