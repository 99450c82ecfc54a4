#pragma once

#include "TBSandboxReply.h"

#include <QString>

class TBSandboxRequest;

// The product website: "/lastversion.php" with {"lastVersion": ...} and the pages "/", "/download/"
// and "/donate/".
class TBSandboxWebsite {
public:
    void setLastVersion(const QString &version) { m_lastVersion = version; }
    QString lastVersion() const { return m_lastVersion; }

    bool handles(const QString &path) const;
    TBSandboxReply handle(const TBSandboxRequest &request) const;

private:
    QString m_lastVersion = QStringLiteral("1.0");
};
