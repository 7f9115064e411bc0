#include "grids/tfbusqueda.h"

#include "data/dataset.h"

TFBusqueda::TFBusqueda(const DefBusqueda &def, QWidget *parent) : QWidget(parent), m_def(def), m_lista(nullptr)
{
    setObjectName(def.ventana);
}
TFBusqueda::~TFBusqueda() = default;
DatasetModel *TFBusqueda::modelo() const { return nullptr; }
void TFBusqueda::FormShow() {}
void TFBusqueda::recargaLista() {}
void TFBusqueda::aReloadExecute() {}
void TFBusqueda::refrescaLista() {}
bool TFBusqueda::buscaTexto(bool) { return false; }
bool TFBusqueda::SiguienteClick() { return false; }
QString TFBusqueda::listaSeleccion() const { return QString(); }
QString TFBusqueda::listaMarcados() const { return QString(); }
void TFBusqueda::abreInformes() {}
void TFBusqueda::abrePlantillas() {}
void TFBusqueda::cbActivosChange() {}
void TFBusqueda::alternaPieColumna(FooterKind) {}
void TFBusqueda::ActiveSourceDataChange() {}
void TFBusqueda::alNewExecute() {}
void TFBusqueda::alEditExecute() {}
void TFBusqueda::alDelExecute() {}
void TFBusqueda::btDupClick() {}
void TFBusqueda::btToPdfClick() {}
void TFBusqueda::guardaEstado() {}
void TFBusqueda::restauraEstado() {}
bool TFBusqueda::borraRegistro() { return false; }
bool TFBusqueda::muestraFicha() { return false; }
QVariant TFBusqueda::claveFila(int) const { return QVariant(); }
bool TFBusqueda::irAClave(const QVariant &) { return false; }
void TFBusqueda::muestraBuscar(bool) {}
void TFBusqueda::muestraFiltro(bool) {}
void TFBusqueda::showEvent(QShowEvent *e) { QWidget::showEvent(e); }
void TFBusqueda::closeEvent(QCloseEvent *e) { QWidget::closeEvent(e); }
void TFBusqueda::changeEvent(QEvent *e) { QWidget::changeEvent(e); }
