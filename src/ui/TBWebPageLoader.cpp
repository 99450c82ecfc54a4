#include "ui/TBWebPageLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

QString TBWebPageLoader::pluginDirectory() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" TB_PLUGIN_DIR_FROM_BIN));
}

TBWebPageFactory *TBWebPageLoader::factory(QString *error) {
    static TBWebPageFactory *loaded = nullptr;
    if (loaded)
        return loaded;
    // The web engine asks for OpenGL contexts shared with a global one. Set
    // before the application is made, this attribute has Qt make that context
    // at once (loading the OpenGL driver in runs that never show a page); set
    // now, it tells the engine, as its library loads, that the plugin makes it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Never unloaded: its pages may live until the program ends.
    QPluginLoader loader(pluginDirectory() + QStringLiteral("/tunebox-webengine"));
    QObject *instance = loader.instance();
    loaded = qobject_cast<TBWebPageFactory *>(instance);
    if (!loaded && error) {
        *error = instance ? QStringLiteral("%1 is not the browser plugin").arg(loader.fileName())
                          : loader.errorString();
    }
    return loaded;
}
