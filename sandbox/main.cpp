#include "TBSandboxOptions.h"
#include "TBSandboxRouter.h"
#include "TBSandboxServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

QString resourceDirectory() {
    const QString source = QStringLiteral(TB_SANDBOX_SOURCE_DIR);
    if (QFile::exists(source + QStringLiteral("/catalog.json")))
        return source;
    return QStringLiteral(TB_SANDBOX_DATA_DIR);
}

int fail(const QString &message) {
    std::fprintf(stderr, "tunebox-sandbox: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    TBSandboxOptions options;
    QString message;
    switch (options.parse(QCoreApplication::arguments(), &message)) {
    case TBSandboxOptions::Outcome::Help:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case TBSandboxOptions::Outcome::Error:
        return fail(message + QStringLiteral("\n(see --help)"));
    case TBSandboxOptions::Outcome::Run:
        break;
    }
    if (!QDir().mkpath(options.dataDir))
        return fail(QStringLiteral("cannot create %1").arg(options.dataDir));

    const QString catalogPath = options.catalogPath.isEmpty()
                                    ? resourceDirectory() + QStringLiteral("/catalog.json")
                                    : options.catalogPath;
    QFile catalogFile(catalogPath);
    if (!catalogFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(catalogPath));
    const QJsonObject catalog = QJsonDocument::fromJson(catalogFile.readAll()).object();

    auto *router = new TBSandboxRouter(&app);
    if (!options.logPath.isEmpty() && !router->requestLog().open(options.logPath, &message))
        return fail(QStringLiteral("cannot open the log %1: %2").arg(options.logPath, message));

    auto *server = new TBSandboxServer(router);
    const int port = server->bind(options.port);
    if (port <= 0)
        return fail(QStringLiteral("cannot bind 127.0.0.1:%1").arg(options.port));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    router->setBaseUrl(base);

    QSaveFile config(QDir(options.dataDir).filePath(QStringLiteral("vkapi.json")));
    if (!config.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(config.fileName()));
    config.write(
        QJsonDocument(QJsonObject{{QStringLiteral("APP_ID"),
                                   QString::number(catalog.value(QStringLiteral("app_id")).toInteger())},
                                  {QStringLiteral("API_BASE_URL"), base},
                                  {QStringLiteral("OAUTH_BASE_URL"), base},
                                  {QStringLiteral("VK_DOMAIN"), QStringLiteral("vk.com")},
                                  {QStringLiteral("WEBSITE_URL"), base}})
            .toJson());
    if (!config.commit())
        return fail(QStringLiteral("cannot write %1").arg(config.fileName()));

    server->start();
    std::printf("%s\n", qPrintable(base));
    std::fflush(stdout);
    return app.exec();
}
