#pragma once
// The database console for maintenance staff: every table listed and editable in a grid, its
// column definitions, free SQL with a history, Firebird scripts run in one transaction, the SQL
// traffic of the connection, and a search across every field of the rows shown.
#include "grids/consola.h"

#include <QDialog>

class Dataset;
class MetaGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QsciScintilla;
class LexerSqlTablas;

class TFEdicionGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit TFEdicionGlobal(QWidget *parent = nullptr);
    ~TFEdicionGlobal() override;

    /// Opens a table in the table page (nothing when it is the open one).
    void abreTabla(const QString &tabla);
    void btFieldsClick(bool on);
    /// Loads a stored filter file into the current FILTRO row.
    bool cargaFiltro(const QString &fichero);
    /// Writes a typed value into a cell of the table page and stores the row; false when the
    /// database refused it (its message is in the error box).
    bool escribeCelda(int fila, const QString &campo, const QString &texto);
    void btInsertClick();
    void btDeleteClick();
    /// Runs the selected text, or the whole editor when nothing is selected.
    void btPreviewClick();
    void btClearClick();
    void btAntClick();
    void btNextClick();
    bool abreScript(const QString &fichero);
    bool guardaScript(const QString &fichero);
    void btRunClick();
    void btMonitorClick(bool on);
    /// The search: from the first row when cbInicio is checked, else from the next.
    bool SearchButtonClick();
    bool SiguienteClick();

    const HistorialSql &historial() const { return m_hist; }
    Dataset *tabla() const { return m_tabla; }
    Dataset *consulta() const { return m_query; }
    QString nombreScript() const { return m_nombreScript; }

    QListWidget *lbTablas;
    QTabWidget *Paginas;
    QWidget *pgTablas, *pgConsultas, *pgScripts, *pgMonitor;
    QLabel *lTabla;
    QToolButton *btFields, *btLoad, *btInsert, *btDelete, *btRefresh;
    MetaGrid *smDBGridUI;
    QTableWidget *SMDBGrid2;
    QPlainTextEdit *MemoErrorTabla;
    QsciScintilla *SQL;
    MetaGrid *SMDBGrid1;
    QPlainTextEdit *MemoError;
    QToolButton *btPreview, *btClear, *btAnt, *btNext;
    QsciScintilla *Script;
    QPlainTextEdit *Memo2;
    QToolButton *ToolButton2, *btSave, *btRun;
    QCheckBox *cbSigue;
    QToolButton *btMonitor;
    QPlainTextEdit *MemoLog;
    QLineEdit *Search;
    QCheckBox *cbInicio;
    QComboBox *cbMode;
    QPushButton *btBuscar, *Siguiente;

private:
    void error(const QString &texto);
    void errorTabla(const QString &texto);
    void actualizaHistorial();
    void anchos(MetaGrid *g, Dataset *ds);
    Dataset *datosPagina() const;
    bool busca(bool desdeInicio);

    Dataset *m_tabla;
    Dataset *m_query;
    LexerSqlTablas *m_lexer = nullptr;
    HistorialSql m_hist;
    QString m_nombreTabla;
    QString m_nombreScript;
    bool m_cambiandoSql = false;
};
