// Linked with the whole archive of one library and its dependencies only: every
// function the library calls must come from itself or a folder it lists.
int main() { return 0; }
