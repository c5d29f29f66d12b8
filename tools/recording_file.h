// What the game needs of the simulator: its reader for --replay, and its
// state line for a check of what the window ended on.
#pragma once

#include <string>
#include <vector>

#include "game/Form1.h"
#include "window/recording.h"
#include "window/scene_runtime.h"

namespace ms {

// Reads a recording by running it through the simulator, which checks every
// line as it does for mothership-sim. False with the reason in error: why the
// file could not be read, or `line N: ...` as the simulator says it.
bool ReadRecording(const std::string& path, std::vector<Step>& steps, std::string& error);

// Writes the simulator's `state` line for this form, as a file of one line.
bool WriteState(const std::string& path, const Form1& form, const SceneRuntime& runtime);

}  // namespace ms
