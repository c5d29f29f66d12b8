// The pictures of the scene and the window icon, built into the program from
// the text pixel maps in art/.
#pragma once

#include <string>

#include "draw/pixels.h"

namespace ms {

// Reads one pixel map: a `size W H` line, `color C R G B` lines giving each
// character its colour, then `pixels` and H rows of W characters. `#` starts
// a comment line. False, with the sentence naming the line that is wrong in
// error, for a map that is not one.
bool ParsePicture(const std::string& name, const std::string& text, Picture& picture, std::string& error);

// The picture of a sprite; the panel has none and gets an empty picture.
// The maps are built in and the unit tests read every one, so a bad map is a
// broken build: it says so on the error output and stops the program.
const Picture& PictureOf(Control c);
const Picture& IconPicture();

}  // namespace ms
