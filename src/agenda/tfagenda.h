#pragma once
// The agenda window: one resource at a time in day, week and month views and as a list of one
// day, a calendar to pick the date, resource buttons and the actions on appointments.
#include "agenda/lib01_agenda.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QCheckBox;
class QListWidget;
class QLabel;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class Dataset;
class QButtonGroup;
class TVpZeosDataStore;
class VistaDia;
class VistaMes;

class TFAgenda : public QWidget
{
    Q_OBJECT
public:
    explicit TFAgenda(QWidget *parent = nullptr);

    /// Installed by the report module's windows (the agenda knows no report module): preview or
    /// print an agenda report (group 700) over a date range, and open the designer on one. Unset,
    /// the report buttons stay disabled.
    static std::function<void(const QString &plantilla, const QString &vista, bool imprimir,
                              const QDate &desde, const QDate &hasta)>
        imprimeInformeAgenda;
    static std::function<void(const QString &plantilla, const QString &vista)> disenaInformeAgenda;

    /// The agenda reports (group 700 of INFORMES) under the root; preview and design are enabled
    /// only on a report below the root.
    QTabWidget *pgInformes;
    QTreeWidget *ArbolInf;
    QToolButton *btPreview, *btDesign;
    /// Reads the reports tree again.
    void abreInformes();
    /// The days the page showing covers: the day view's days, the week, the month, the list's
    /// day. The agenda reports take them as their range.
    void rangoVista(QDate &desde, QDate &hasta) const;
    /// Preview (or print) and design of the tree's current report; false on a folder.
    bool previewInforme(bool imprimir);
    bool disenaInforme();

    QCalendarWidget *Calendario;
    QTabWidget *Paginas;
    QWidget *pgDia, *pgSemana, *pgMes, *pgBrowse;
    VistaDia *vistaDia, *vistaSemana;
    VistaMes *vistaMes;
    QTableWidget *listaDia;
    QToolButton *btFPago, *btCategorias;
    QToolButton *btNuevo, *btEditar, *btBorrar, *btHoy, *btCfg, *btHueco, *btAnterior, *btSiguiente;
    QToolButton *btAddAgen, *btEditAgen, *btDelAgen, *btRefreshAgen, *btFactura, *ToolButton5;
    QVector<QToolButton *> botonesRecurso;
    QLabel *lbTitulo, *lbAviso;
    QListWidget *Tareas;
    QToolButton *btAddTarea, *btEditTarea, *btDelTarea, *btAll;
    QCheckBox *cbCompletados;
    /// Reloads the task list of the current resource.
    void cargaTareas();
    /// The task dialog on a task (new when id is 0); true when stored.
    bool editaTarea(int id);
    class TFRecordatorios *recordatorios;

    /// The date the views show (the calendar's).
    QDate fecha() const;
    void setFecha(const QDate &d);
    /// Rebuilds the resource buttons: the first five resources; resource 1 pressed.
    void creaBotonesRecurso();
    void eligeRecurso(int id);
    /// Reloads the appointments of the current resource and repaints every view.
    void recarga();
    /// Applies DIAS_DEF and GRANULARITY from the settings row.
    void aplicaAjustes();

    // Actions
    void nueva(const QDateTime &inicio, const QDateTime &fin);
    void editar(int id);
    void borrar(int id);
    void hoy();
    void siguienteHueco();
    /// The list row's invoice: opens it when there is one, otherwise invoices the appointment.
    void factura();
    /// The agenda settings window; its days and rows apply at once.
    void ajustes();

protected:
    void showEvent(QShowEvent *) override;
    bool event(QEvent *) override;

private:
    void fechaCambiada();
    void mueve(int paso);
    void tituloFecha();
    void cargaLista();
    int idLista() const;
    /// After a store: the overlap warning (or none) in the band above the views.
    void avisa(int id);
    VistaDia *vistaActual() const;
    void arbolInfCambia();
    /// The template and view of the tree's current report; false on a folder.
    bool informeActual(QString &plantilla, QString &vista) const;
    TVpZeosDataStore *m_store;
    Dataset *m_inf;
    QButtonGroup *m_grupo;
    class TFCfgAgen *m_cfg = nullptr;
    QVector<FilaListaAgenda> m_filas;
    bool m_recienMostrada = false; ///< the activation that follows showing needs no second load
};
