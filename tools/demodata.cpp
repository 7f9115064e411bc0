#include "demodata.h"

#include <cstdio>

void loadDemo(Database &) {}
void loadScale(Database &, int) {}
int sepaCommand(const QStringList &)
{
    std::fprintf(stderr, "quelmar-admin: sepa is not available yet\n");
    return 1;
}
