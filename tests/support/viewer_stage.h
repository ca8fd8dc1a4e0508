#pragma once
// The session stage plus the file a test hands to the viewer, and the viewer called on it.
#include <functional>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "support/session_stage.h"
#include "viewer/text_viewer.h"

namespace inkpeek::testing {

struct ViewerStage : SessionStage {
  using SessionStage::SessionStage;
  std::string ViewFile;
  viewer::ViewerMemory memory;
  // The viewer's keys, when a test gives its own.
  std::optional<ui::KeyTable<viewer::ViewerCommand>> keys;

  void View(const std::function<void()>& addAction = {}) {
    if (keys)
      viewer::ViewTextFile(kit, ViewFile, config::EditorSetting(config), memory, addAction, *keys);
    else
      viewer::ViewTextFile(kit, ViewFile, config::EditorSetting(config), memory, addAction);
  }
};

}  // namespace inkpeek::testing
