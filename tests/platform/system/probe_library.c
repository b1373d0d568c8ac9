// A minimal shared library for the dynamic-library tests.
int qvProbeAnswer(void) { return 42; }
