#pragma once
// The toolkit's own texts (the buttons of message boxes, the standard dialogs, the context menu
// of an edit) in the language of the program's text table.
#include <QString>

/// Installs Qt's translations for the language ("es" gives "Sí / No"); the previous ones are
/// removed first, and English (Qt's own) or a language without translations installs none.
/// True when translations for the language were found and installed.
bool instalaTraduccionesQt(const QString &idioma);

/// The same for the language of the loaded text table.
bool instalaTraduccionesDelPrograma();
