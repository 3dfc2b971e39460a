// travek5-cli entry point (dispatch to the subcommands).
#include <cstdio>
int main() {
  std::puts("travek5-cli: not built yet");
  return 0;
}
