// The state line: the form's variables, timers and scene as one JSON line.
// The simulator prints it, a window writes it when asked, and the two must
// agree after the same recording.
#pragma once

#include <string>

#include "game/Form1.h"
#include "runtime/scene_runtime.h"

namespace ms {

// One JSON line of the form's variables, timers and scene, without newline.
std::string StateJson(const Form1& form, const SceneRuntime& runtime);

// A number as JSON: an integer when whole, else the shortest form that reads back.
std::string JsonNumber(double v);

// A string as JSON, control bytes escaped.
std::string JsonString(const std::string& s);

// Writes the state line for this form, as a file of one line.
bool WriteState(const std::string& path, const Form1& form, const SceneRuntime& runtime);

}  // namespace ms
