// What a desktop window needs of the step language beside the recorder: a
// recording read and checked before it is replayed.
#pragma once

#include <string>
#include <vector>

#include "game/Form1.h"
#include "runtime/scene_runtime.h"
#include "script/step.h"

namespace ms {

// Reads a recording a line at a time and checks every line as the
// simulator would, by running it headless. False with the reason in error:
// why the file could not be read, or `line N: ...` as the simulator says it.
bool ReadRecording(const std::string& path, std::vector<Step>& steps, std::string& error);

}  // namespace ms
