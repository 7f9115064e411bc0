// quelmar: the start-up sequence, nothing else.
#include "shell/arranque.h"

int main(int argc, char **argv)
{
    return arranca(argc, argv);
}
