#pragma once
// The planner views, painted by hand: a time grid of one or more days side by side (the day and
// week views) and a month grid. They draw the occurrences the agenda's data store holds and hand
// every change back to the store's routines; they decide nothing themselves.
#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QVector>
#include <QWidget>

class TVpZeosDataStore;
class QScrollBar;

/// Colour of a category slot 0-9 (the data module's colours), white for anything else.
QColor colorCategoria(int categoria);

class VistaDia : public QWidget
{
    Q_OBJECT
public:
    explicit VistaDia(TVpZeosDataStore *store, QWidget *parent = nullptr);

    /// First day shown and how many days side by side (1 to 7).
    void setFechas(const QDate &primera, int dias);
    QDate primerDia() const { return m_fecha; }
    int dias() const { return m_dias; }
    /// Minutes per row: 10, 15, 20, 30 or 60; anything else leaves 30.
    void setGranularidad(int minutos);
    int granularidad() const { return m_gran; }
    /// Scrolls so that this time of day is the first row shown.
    void muestraHora(const QTime &t);
    /// The time a row begins at a point (snapped to the rows), or invalid outside the days.
    QDateTime horaEn(const QPoint &p) const;
    /// Where an occurrence of an appointment is drawn (empty when not shown).
    QRect rectCita(int id) const;
    /// The selected appointment (0 when none) and the selected slot.
    int seleccionada() const { return m_sel; }
    QDateTime ranura() const { return m_ranura; }
    void setRanura(const QDateTime &t);

    /// Row height in pixels and the height of the day header band.
    static constexpr int kFila = 22;
    static constexpr int kCabecera = 48;
    static constexpr int kHoras = 56;

signals:
    /// Free time chosen by dragging or double click: a new appointment is wanted there.
    void pideNueva(const QDateTime &inicio, const QDateTime &fin);
    void pideEditar(int id);
    void pideBorrar(int id);
    /// An appointment was moved or resized and stored (or refused: the message was shown).
    void cambiado(int id);
    /// The selected day changed by keyboard or click.
    void diaElegido(const QDate &d);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void wheelEvent(QWheelEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    struct Item
    {
        int id = 0;
        int indice = -1;
        QDateTime inicio, fin;
        bool repetida = false;
        bool todoElDia = false;
        QRect rect; ///< in widget coordinates at scroll 0 (body) or in the header (all-day)
    };
    enum class Modo { Nada, Crear, Mover, Redimensionar };
    /// Lays the occurrences out again; with siCambia only when the days, rows, width or the
    /// store's schedule changed since the last layout.
    void dispone(bool siCambia = false);
    int filas() const { return 24 * 60 / m_gran; }
    int anchoDia() const;
    QRect cuerpo() const;
    int yDe(const QTime &t) const; ///< body y of a time at scroll 0
    const Item *itemEn(const QPoint &p) const;
    void ajustaScroll();
    void fin(const QString &mensajeError, int id);

    TVpZeosDataStore *m_store;
    QScrollBar *m_scroll;
    QDate m_fecha;
    int m_dias = 1;
    int m_gran = 30;
    QVector<Item> m_items;
    int m_gen = -1; ///< the store's generation m_items was laid out from
    /// What m_items was laid out for: first day, days, minutes per row and day width.
    QDate m_dispFecha;
    int m_dispDias = 0, m_dispGran = 0, m_dispAncho = 0;
    int m_sel = 0;
    QDateTime m_ranura;
    // Dragging
    Modo m_modo = Modo::Nada;
    Item m_arrastre;
    QPoint m_origen;
    QDateTime m_iniArr, m_finArr; ///< preview of the dragged or created interval
    bool m_movido = false;
};

class VistaMes : public QWidget
{
    Q_OBJECT
public:
    explicit VistaMes(TVpZeosDataStore *store, QWidget *parent = nullptr);
    void setFecha(const QDate &d);
    QDate fecha() const { return m_fecha; }
    /// First day of the grid: the Monday on or before the first of the month.
    QDate primerDia() const;

signals:
    void diaElegido(const QDate &d);
    void abreDia(const QDate &d);
    void pideEditar(int id);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QRect celda(int i) const;
    int celdaEn(const QPoint &p) const;
    TVpZeosDataStore *m_store;
    QDate m_fecha;
    QVector<QPair<QRect, int>> m_chips;
};
