// A library the installer's tests require: it loads only from where the
// installer put it, since it is built outside the folders LoadLibraryA
// searches.
extern "C" __attribute__((visibility("default"))) int ZkSetupRequiredLibrary() { return 42; }
