// zkctlres.so: a module that only carries resources for the control tests
// (the busy clip as an "AVI" resource and a TOOLBAR).
extern "C" int ZkControlResourcesLoaded() { return 1; }
