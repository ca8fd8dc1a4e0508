// The editor of the Windows unit tests (tests/support/windows/test_editor.cpp makes copies of
// it): reads from "<its own path>.todo" where to write the arguments it was given, what to do
// then to the last of them and its exit code.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  char self[32768];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return 120;
  std::ifstream todo(std::string(self, length) + ".todo", std::ios::binary);
  std::string trace, then, exitCode;
  if (!std::getline(todo, trace) || !std::getline(todo, then) || !std::getline(todo, exitCode))
    return 121;
  if (!trace.empty()) {
    std::ofstream out(trace, std::ios::binary);
    out << argc - 1 << "\n";
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    if (!out) return 122;
  }
  if (argc > 1 && then == "append") {
    std::ofstream file(argv[argc - 1], std::ios::binary | std::ios::app);
    file << "line 4\r\n";
    if (!file) return 123;
  }
  if (argc > 1 && then == "remove") std::remove(argv[argc - 1]);
  return std::stoi(exitCode);
}
