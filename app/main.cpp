// Stand-in entry point so the tree builds before the window host lands; replaced by the real one.
int main() { return 0; }
