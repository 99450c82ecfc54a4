#pragma once

#include "ui/TBWebPage.h"

#include <QString>

// Loads the browser plugin (tunebox-webengine) the first time a web page is
// needed, and keeps it loaded until the program ends.
namespace TBWebPageLoader {

// Where the plugin is looked for: relative to the program's own folder, so
// "/usr/bin/../lib/<arch>/tunebox" when installed, and the same place in the
// build tree for the programs and tests built there.
QString pluginDirectory();

// The plugin's page factory; null when the plugin cannot be loaded, with the
// reason in *error.
TBWebPageFactory *factory(QString *error = nullptr);

} // namespace TBWebPageLoader
