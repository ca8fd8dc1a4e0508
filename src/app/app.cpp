/*
 * Builds paths of files in the current game directory, with the platform's separator.
 */
#include "app/app.h"

#include "platform/files.h"

namespace inkpeek {

std::string GameFile(const App& app, std::string_view name) {
  return app.CurrentGameDir + std::string(1, platform::kPathSeparator) + std::string(name);
}

}  // namespace inkpeek
