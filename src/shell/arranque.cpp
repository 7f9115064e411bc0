#include "arranque.h"

#include <QApplication>
#include <QMessageBox>

// Placeholder start-up until the application shell lands.
int arranca(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Quelmar"), QStringLiteral("Quelmar"));
    return 0;
}
