// quelmar: the start-up sequence, nothing else.
#include "shell/arranque.h"

#include <QtGlobal>

int main(int argc, char **argv)
{
    // With TZ unset the C library examines /etc/localtime again on every local-time conversion;
    // the agenda converts thousands of appointment times when it lays out a month.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    return arranca(argc, argv);
}
