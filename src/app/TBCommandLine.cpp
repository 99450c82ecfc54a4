#include "app/TBCommandLine.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBConfiguration.h"
#include "player/TBPlayerController.h"

#include <QCommandLineParser>
#include <QUrl>

namespace {

const QString searchName = QStringLiteral("search");

struct CommandOption {
    TBCommandLine::Command command;
    const char *name;
    const char *description;
};

constexpr CommandOption commandOptions[] = {
    {TBCommandLine::Command::PlayPause, "play-pause", "Play or pause in the running Tunebox."},
    {TBCommandLine::Command::Next, "next", "Go to the next track in the running Tunebox."},
    {TBCommandLine::Command::Previous, "previous", "Go to the previous track in the running Tunebox."},
};

} // namespace

TBCommandLine::TBCommandLine(QCommandLineParser &parser) : m_parser(parser) {
    parser.addOption(QCommandLineOption(
        searchName,
        QStringLiteral("Search for <phrase> (words or a VK link), in the running Tunebox if there is one."),
        QStringLiteral("phrase")));
    for (const CommandOption &option : commandOptions)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description)));
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A VK link to open, in the running Tunebox if there is one."),
                                 QStringLiteral("[link...]"));
}

bool TBCommandLine::read(const TBConfiguration &configuration) {
    m_error.clear();
    m_phrase.clear();
    m_commands.clear();
    const QStringList links = m_parser.positionalArguments();
    for (const QString &link : links) {
        if (!configuration.isVkLink(QUrl(link))) {
            m_error = QStringLiteral("\"%1\" is not a VK link (https://%2/...).")
                          .arg(link, configuration.vkDomain());
            return false;
        }
    }
    if (m_parser.isSet(searchName))
        m_phrase = m_parser.values(searchName).constLast();
    else if (!links.isEmpty())
        m_phrase = links.constLast();
    // In the order they were given.
    for (const QString &name : m_parser.optionNames()) {
        for (const CommandOption &option : commandOptions) {
            if (name == QLatin1String(option.name))
                m_commands.append(option.command);
        }
    }
    return true;
}

QStringList TBCommandLine::requests() const {
    QStringList arguments;
    if (!m_phrase.isEmpty())
        arguments << QStringLiteral("--") + searchName << m_phrase;
    for (const Command command : m_commands) {
        for (const CommandOption &option : commandOptions) {
            if (option.command == command)
                arguments << QStringLiteral("--") + QString::fromLatin1(option.name);
        }
    }
    return arguments;
}

void TBCommandLine::applyTo(TBMainWindow &window) const {
    if (!m_phrase.isEmpty())
        window.application()->searchFromOutside(m_phrase);
    for (const Command command : m_commands) {
        switch (command) {
        case Command::PlayPause:
            window.application()->playerController()->clickPlayerPlayPause();
            break;
        case Command::Next:
            window.application()->playerController()->clickPlayerNext();
            break;
        case Command::Previous:
            window.application()->playerController()->clickPlayerPrev();
            break;
        }
    }
}
