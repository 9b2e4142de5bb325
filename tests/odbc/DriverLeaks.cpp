// The driver manager unloads the SQLite driver and its setup library when
// the last connection goes; what they kept for the life of the process is
// then reported by the leak checker with no module to name, so no
// suppression can match it. The database test programs leave the leak
// check out; the address and undefined-behaviour checks still run.
extern "C" int __lsan_is_turned_off() { return 1; }
