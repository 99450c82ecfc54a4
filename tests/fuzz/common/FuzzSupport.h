#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// What every fuzz target shares: one application object for the whole run, a
// scratch folder, quiet logging, and the splitting of an input into parts.
namespace FuzzSupport {

// Creates the QCoreApplication (once), points QSettings and the temporary
// files into a scratch folder of the run and silences qDebug/qInfo/qWarning,
// which would otherwise print a line for nearly every input. qFatal still
// aborts, so it is reported as a crash.
void initialize(int *argc, char ***argv);
// The same with a QApplication on the offscreen platform, for targets that
// make widgets.
void initializeGui(int *argc, char ***argv);

// The run's scratch folder (removed when the process ends normally).
QString scratchDir();

// Inputs with several parts separate them with a line holding only "%%":
// "a\n%%\nb" is {"a", "b"}. Seeds stay readable; any input splits somehow.
QList<QByteArray> splitParts(const QByteArray &input);

// A message written as text: its first line, then "Name: value" header lines
// (lines without a colon are skipped), an empty line and the body.
struct Message {
    QByteArray firstLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Removes the header of that name (compared without case) and gives its
    // value, or empty.
    QByteArray take(const QByteArray &name);
};
Message parseMessage(const QByteArray &text);

// The input as bytes.
inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Runs the event loop until done() holds or timeoutMs have passed; true when
// done() held.
bool runUntil(const std::function<bool()> &done, int timeoutMs);

// Deletes the objects whose deleteLater() is pending, so that an input ends
// with nothing of its own left (the leak check counts what is left).
void flushDeletes();

// Stops the run with a message when a documented promise is broken: the
// fuzzer reports it as a crash and keeps the input.
[[noreturn]] void broken(const char *what, const QString &detail = QString());
inline void require(bool condition, const char *what, const QString &detail = QString()) {
    if (!condition)
        broken(what, detail);
}

} // namespace FuzzSupport
