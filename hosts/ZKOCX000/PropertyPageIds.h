// The resource identifiers of the control module.
#pragma once

// The property page's dialog template.
#define IDD_ZPROPERYPAGE 200
