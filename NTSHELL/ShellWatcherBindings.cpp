// The binding group of DirectoryChangeWatcher and DirectoryChangeHandler.
#include "ShellBindings.h"

ZkBindingGroup ShellWatcherBindings() { return ZkBindingGroup{nullptr, 0}; }
