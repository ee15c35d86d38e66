// The program's entry point: the command-line dispatcher picks one role.
#include <cstdio>

int main(int, char**) {
    std::fputs("zarn\n", stdout);
    return 0;
}
