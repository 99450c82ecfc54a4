#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The command line of tunebox-sandbox.
class TBSandboxOptions {
public:
    int port = 0;
    QString dataDir;
    QString catalogPath;       // empty: the default catalogue next to the sources or installed data
    QString logPath;           // empty: no request log
    QString audioCacheDir;     // empty: DATA/audio
    int tracks = -1;           // -1: the catalogue's own first user; else that user gets exactly N tracks
    QString lastVersion;       // empty: the catalogue's value
    QString delivery;          // "mp3", "hls", "mixed"; empty: as each catalogue track says
    QJsonArray faults;         // fault rules, as the control endpoint takes them
    QString requiredUserAgent; // empty: any client may use the audio methods
    QString minApiVersion;     // "digits.digits"; empty: any version

    enum class Outcome { Run, Help, Error };
    // Parses arguments (argv[0] first). On Help, *message is the usage text; on Error, the reason.
    Outcome parse(const QStringList &arguments, QString *message);

    static QString usage();
};
