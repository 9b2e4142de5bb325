/* A library without registration entries. */
__attribute__((visibility("default"))) int NotARegistrationEntry(void) { return 0; }
