// Where a capture window keeps its capture file: a folder of its own,
// made with mode 0700 under the temporary folder with a name no other
// process can foresee, so that no other user can name, read or replace
// the file (or the bitmap saved beside it) before the window writes it.
#pragma once

#include <string>

// The folder's path, or "" when none could be made.
std::string MakeCaptureFolder();

// Removes the folder with the capture file and the saved bitmap in it.
void RemoveCaptureFolder(const std::string& folder);

// The names inside the folder.
extern const char kCaptureFileName[];   // "capture.avi"
extern const char kCaptureBitmapName[]; // "capture.bmp"
