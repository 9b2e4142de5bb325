// DefaultFont: the face and point size every description-built window's
// template names, from the DefaultFont section of the run time's ini file.
//
// The values are read once per process and kept. A missing value is
// written back with its default, so that the file shows what windows use:
// Size 8, and the face of the system family ("Microsoft Sans Serif" on the
// NT family from version 5 on, "MS Sans Serif" before). Sizes of 3 and less
// become 4. The file is the one the run time reads its own settings from
// (beside the executable when there, else the Windows folder), so that one
// zelk.ini holds both.
#pragma once

#include <string>

namespace zk::gui {

// The values as the ini file at `iniPath` gives them now, writing back a
// missing one.
int ReadDefaultFontSize(const std::string& iniPath);
std::string ReadDefaultFontName(const std::string& iniPath);

// The kept values; the first call of each reads the run time's ini file.
int GetDefaultFontSize();
std::string GetDefaultFontName();

// Where the kept values are read from: a function answering the ini path
// (the module sets the run time's); unset, the bare "zelk.ini".
void SetDefaultFontIniSource(std::string (*source)());
// Forgets the kept values (for tests).
void ForgetDefaultFont();

}  // namespace zk::gui
