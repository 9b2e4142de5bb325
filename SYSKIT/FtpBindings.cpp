// The binding records of the FTP connection.
#include "ToolsBindings.h"

ZkBindingGroup FtpBindings() { return ZkBindingGroup{nullptr, 0}; }
