#pragma once
// The about window: program, build number and the date of the executable; from here the
// global-edit window can be reached after a confirmation.
#include <QDialog>

class QLabel;
class QPushButton;

/// The maker's web address shown in the main window and the about window.
extern const char *const kWebFabricante;

class TFAcerca : public QDialog
{
    Q_OBJECT
public:
    explicit TFAcerca(QWidget *parent = nullptr);

    /// The build number: the project version as four decimal parts (major.minor.release.build).
    static QString numeroVersion();
    /// Text 300, the build number and the executable's date "dd/MM/yyyy", blank-separated.
    static QString textoVersion();

    QLabel *Image1;
    QLabel *Label1;
    QLabel *lbWeb;
    QPushButton *btEdicion;
    QPushButton *btOk;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void btEdicionClick();
};
