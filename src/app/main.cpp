#include <cstdio>

// The main window arrives with the user-interface issues; until then the
// program only reports that it is not ready.
int main() {
  std::puts("Quorvane: the player window is not built yet; nothing to show.");
  return 0;
}
