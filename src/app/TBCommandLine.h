#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;
class TBConfiguration;
class TBMainWindow;

// What the command line asks of the window: VK links to open (the arguments
// without an option, as a desktop file's %U hands them over), a phrase to
// search (--search PHRASE), and the player commands --play-pause, --next and
// --previous. The first start carries them out in its own window; a later
// one hands them to the running window (requests()).
class TBCommandLine {
public:
    enum class Command { PlayPause, Next, Previous };

    // Adds the options to the parser, which keeps them.
    explicit TBCommandLine(QCommandLineParser &parser);

    // Reads what a parse of the parser found. False, with error(), when an
    // argument is not a VK link by the configuration's domain.
    bool read(const TBConfiguration &configuration);
    QString error() const { return m_error; }

    // The phrase to search: --search's, else the last link; empty for none.
    QString phrase() const { return m_phrase; }
    QList<Command> commands() const { return m_commands; }

    // These requests as the arguments of a command line.
    QStringList requests() const;

    // Searches the phrase and then runs the player commands in their order.
    void applyTo(TBMainWindow &window) const;

private:
    QCommandLineParser &m_parser;
    QString m_error;
    QString m_phrase;
    QList<Command> m_commands;
};
