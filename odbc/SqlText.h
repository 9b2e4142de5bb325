// What the statement layer reads in the SQL text a script passes: only
// where its parameter markers are. The text itself goes to the driver as
// given. Kept free of the driver manager's headers.
#pragma once

#include <stdint.h>

// The markers "?" of the text that lie outside quoted literals ('...') and
// quoted names ("..."); a doubled quote inside either stays inside. 0 for a
// null text.
int32_t CountParameterMarkers(const char* text);
