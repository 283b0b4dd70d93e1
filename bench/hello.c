/* The floor of any one-shot tool: a static program that prints a line. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
