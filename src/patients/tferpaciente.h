#pragma once
// The quick patient entry: name, surname and telephones of a new patient, for registering one
// without leaving the agenda. The opener calls nuevoCli first; accept stores the row, and every
// other way out drops what was not stored.
#include "shell/tfdlg.h"

class DBEdit;
class Dataset;

class TFERPaciente : public TFDlg
{
    Q_OBJECT
public:
    explicit TFERPaciente(QWidget *parent = nullptr);

    /// Accept stores the row and closes only when the store passed (the rule's message has been
    /// shown otherwise and everything typed stays); any other result cancels the row first.
    void done(int r) override;

    DBEdit *DBNom;
    DBEdit *DBApe;
    DBEdit *DBTelefonos;
    DBEdit *DBMovil;

private:
    Dataset *m_cli;
};
