#pragma once
// The report module TInformes: one read-only query per kind of report data, bound to the
// templates under their data-source names; selection of rows, template variables and document
// totals; preview, print and design through hooks the windows install; PDF without a dialog.
#include "motor.h"

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>

class Dataset;
class TDatos;

class TInformes : public QObject, public informe::Anfitrion
{
    Q_OBJECT
public:
    /// carpetaPrograma: the folder templates (Data/Reports/) and documents (Data/Doc/) hang
    /// from, with or without a trailing '/'.
    TInformes(TDatos *datos, const QString &carpetaPrograma, QObject *parent = nullptr);
    ~TInformes() override;
    /// The module of the run (null before start-up made it).
    static TInformes *instance();

    QString carpetaInformes() const;
    /// The program folder documents hang from (Data/Doc/), with a trailing '/'.
    QString carpetaPrograma() const { return m_carpeta; }
    /// Reads templates from another folder (the admin tool reads the installation's).
    void ponCarpetaInformes(const QString &dir);
    /// Template file of a template name.
    QString archivoPlantilla(const QString &nombre) const;

    // --- operations of the program ---
    /// Selects the rows of a group and previews or prints a template over them. claves:
    /// comma-separated keys (numbers; quoted texts for products), empty for the where clause or
    /// all rows. A missing template shows text 635 with the path; a template that cannot be used
    /// shows where and why; in both cases nothing opens. True when the report was handed on.
    bool imprimeInforme(const QString &plantilla, const QString &claves, bool imprimir, int grupo,
                        const QString &where, const QString &orderBy, const QString &vista);
    /// Agenda and task reports (group 700) over a date range; preset 0 means no date limit;
    /// completada 0 or 1 limits tasks by state, 2 takes all.
    bool imprimeAgenda(const QString &plantilla, const QString &vista, bool imprimir, int preset,
                       const QDate &desde, const QDate &hasta, int completada);
    /// Previews or prints a template over whatever the sources hold; a missing file does nothing.
    bool imprimeFichero(const QString &plantilla, bool imprimir);
    /// Renders a quote ("PV") or invoice ("FV") into the document store; returns the store's
    /// document id, or -1 when the year folder or the file cannot be made or the document does
    /// not exist. The same document gives the same store row and file each time.
    int generaPDF(int id, const QString &tipo);
    /// Writes page images (files) as one PDF through the "scanner" template, a page per image,
    /// each as large as the page allows. False with the reason when the template is missing or
    /// unusable, an image cannot be read or the file cannot be written; the file is left as it
    /// was then.
    bool pdfImagenes(const QStringList &imagenes, const QString &archivo, QString *error) const;
    /// Prints or previews a quote ("PV") or invoice ("FV") with the settings template of its kind
    /// and series; what the quote and invoice windows call.
    bool imprimeDocumento(const QString &tipo, int id, bool imprimir);
    /// Treasury and tax reports: kinds 1 to 5, year and month list ("1,2,3").
    bool imprimeTesoreria(int anio, const QString &meses, int tipo);
    /// Opens the designer on a template (a sample of the group's rows selected). A missing file
    /// does nothing.
    void disenaInforme(const QString &plantilla, const QString &vista, int grupo);

    // --- building blocks (also used by the admin tool and tests) ---
    /// The statement imprimeInforme selects with; empty when a key or order text is refused.
    static QString sentencia(int grupo, const QString &vista, const QString &claves, const QString &where,
                             const QString &orderBy, QString *error = nullptr);
    /// Data set a group selects into.
    Dataset *datosGrupo(int grupo, const QString &vista) const;
    /// Opens a group's query on a statement (throws DbError). With abrir false the statement is
    /// only set: anticipo() or completaSeleccion() reads it.
    void selecciona(int grupo, const QString &vista, const QString &sql, bool abrir = true);
    /// A first look at a long report: the selection made with selecciona(..., false) is read up
    /// to its first rows and the template laid out to its first page (a partial document; the
    /// count of pages prints as "…"). Null when the selection is short, when the first page
    /// needs more rows or when the template cannot be laid out: the selection is then read whole,
    /// ready for prepara(). After a partial document, completaSeleccion() reads the rest.
    /// Throws DbError.
    std::shared_ptr<informe::Documento> anticipo(const QString &plantilla);
    /// Reads the whole selection made with selecciona(..., false) or cut by anticipo().
    void completaSeleccion();
    /// Rows read for a first look.
    static constexpr int kFilasAnticipo = 400;
    /// Selects a treasury or tax report's rows; its template name, or empty for a bad kind or
    /// month list.
    QString seleccionaTesoreria(int anio, const QString &meses, int tipo);
    /// Loads a template by name and lays it out over the sources as they are.
    std::shared_ptr<informe::Documento> prepara(const QString &plantilla, informe::ErrorPlantilla &error);
    /// Lays out a template held in memory (the designer's preview) over the sources as they are.
    std::shared_ptr<informe::Documento> preparaPlantilla(const informe::Plantilla &p, const QString &archivo,
                                                         informe::ErrorPlantilla &error,
                                                         int limitePaginas = 0);
    /// Template of the settings for a document kind and series.
    QString plantillaDocumento(const QString &tipo, const QString &serie, bool paraPdf) const;
    /// Source name -> query, for the designer's field tree.
    QList<QPair<QString, Dataset *>> fuentes() const;
    /// Rows of the mail-merge table, bound as frxDBMerge (not owned).
    void ponMerge(informe::Fuente *merge) { m_merge = merge; }

    // --- hooks the windows install ---
    /// Shows a laid-out report: preview, or the print dialog when imprimir is set.
    std::function<void(std::shared_ptr<informe::Documento>, bool imprimir, const QString &titulo)> muestra;
    /// Shows the first page of a long report at once and the whole one when completa() gives it
    /// (null: it could not be prepared and the message was shown). Preview only; when no hook is
    /// installed reports are shown whole through `muestra`.
    std::function<void(std::shared_ptr<informe::Documento> primera, const QString &titulo,
                       std::function<std::shared_ptr<informe::Documento>()> completa)>
        muestraAnticipo;
    /// Opens the designer on a template file.
    std::function<void(const QString &archivo)> disena;

    // --- template variables and band events ---
    bool variable(const QString &nombre, QString &valor) override;
    void antesDeBanda(const informe::Banda &banda, const informe::Motor &motor) override;

    Dataset *ZCli, *ZProv, *ZOtros, *ZArt, *ZPres, *ZLisPres, *ZFac, *ZLisFac, *ZGastos, *ZAgenda, *ZTareas,
        *ZContactos, *ZSeg, *ZDiario, *ZIvaIrpf, *Z347;

private:
    bool muestraPlantilla(const QString &plantilla, bool imprimir, bool avisaFalta);
    void preparaTotales(Dataset *ds, int fila);
    QString moneda(double v) const;
    /// A column of a source's row the report is on.
    QVariant fila(Dataset *ds, const char *fuente, const char *campo) const;

    TDatos *m_datos;
    QString m_carpeta, m_carpetaInformes;
    informe::Fuente *m_merge = nullptr;
    Dataset *m_seleccion = nullptr; ///< selected and not read yet (or read in part)
    QList<QPair<QString, Dataset *>> m_fuentes;
    std::vector<std::unique_ptr<informe::FuenteDataset>> m_adaptadores;
    // Per report: footer reached, prepared totals, limits and title.
    bool m_pie = false;
    QHash<QString, QString> m_totales;
    QString m_limites, m_titulo;
    int m_tipo347 = 0;
    QString m_fuenteMaestra;
    const informe::Motor *m_motor = nullptr;
};
