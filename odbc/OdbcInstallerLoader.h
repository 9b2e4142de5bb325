// The installer library's entries by name (see OdbcInstaller.h): null,
// after the message box owned by the window, when the library or the entry
// is missing.
#pragma once

#include <stdint.h>

void* InstallerFunction(const char* function, uint32_t window);

// Closes the installer library, so that the next request opens it again by
// its configured name (tests change the setting).
void ForgetInstaller();
