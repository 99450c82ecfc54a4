#pragma once

#include <QJsonObject>
#include <QString>

// A JSON object kept in a file of the program's own (the play queue, the
// scrobbling journal).
namespace TBJsonFile {

// The object stored at `path`; empty when there is no file. A file larger
// than `maxSize` or holding no JSON object is not ours to read: it is moved
// aside to PATH.broken, `what` and the new name are logged, and it reads as
// empty.
QJsonObject readObject(const QString &path, qint64 maxSize, const QString &what);

} // namespace TBJsonFile
