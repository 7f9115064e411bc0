// The windows the ribbon can open. A subsystem whose window exists adds one line here, e.g.
//     registraVentana(QStringLiteral("TFBscClientes"), [](QWidget *) { return new TFBscClientes; });
// Child windows are created without a parent (the frame adopts them); modal windows (TFCfg,
// TFBscRemesa, TFTesoreria, TFEdicionGlobal) receive the main window as parent. The action of
// a class stays disabled until its window is registered.
#include "arranque.h"
#include "tfprincipal.h"

void registraVentanas() {}
