/* A server library whose registration succeeds only on the way out. */
__attribute__((visibility("default"))) int DllRegisterServer(void) { return 1; /* S_FALSE */ }
__attribute__((visibility("default"))) int DllUnregisterServer(void) { return 0; }
