// Does nothing: it exists to be a program file with a version block.
int main() { return 0; }
