/*
 * Builds the quick patient dialog on the shared ZCli row and settles that row when the dialog
 * closes. The constructor binds name, surname, telephone and mobile edits in a two-column grid
 * inside JvPanel1, with the uppercase validator on name and surname. done() stores the row through
 * DBLink::updateRecord and post on accept, and cancels a row still in edit on any other result.
 */
#include "tferpaciente.h"
#include "shell/validadores.h"

#include "data/tdatos.h"
#include "shell/dbedit.h"
#include "shell/dblink.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QValidator>

TFERPaciente::TFERPaciente(QWidget *parent) : TFDlg(parent), m_cli(Datos()->ZCli)
{
    setObjectName(QStringLiteral("FERPaciente"));
    setWindowTitle(QStringLiteral("42"));
    resize(440, 200);

    auto edit = [this](const char *name, const char *campo) {
        auto *e = new DBEdit(m_cli, QLatin1String(campo), JvPanel1);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    DBNom = edit("DBNom", "NOM");
    DBApe = edit("DBApe", "APE");
    DBTelefonos = edit("DBTelefonos", "TELEFONOS");
    DBMovil = edit("DBMovil", "MOVIL");
    DBNom->setValidator(new Mayusculas(DBNom));
    DBApe->setValidator(new Mayusculas(DBApe));

    auto *g = new QGridLayout(JvPanel1);
    g->setHorizontalSpacing(8);
    // Each label and its edit share one index, so row i holds label i beside edit i; the empty row
    // 4 takes the spare height through setRowStretch.
    const char *textos[4] = {"51", "255", "58", "60"};
    DBEdit *edits[4] = {DBNom, DBApe, DBTelefonos, DBMovil};
    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(QLatin1String(textos[i]), JvPanel1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(l, i, 0);
        g->addWidget(edits[i], i, 1);
    }
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);

    traduceVentana();
}

void TFERPaciente::done(int r)
{
    if (r == QDialog::Accepted && isVisible()) {
        if (m_cli->isEditing()) {
            // updateRecord runs before post, and post is not attempted when it fails.
            if (!DBLink::updateRecord(m_cli) || !m_cli->post()) return;
        }
    } else if (m_cli->isEditing()) {
        m_cli->cancel();
    }
    TFDlg::done(r);
}
