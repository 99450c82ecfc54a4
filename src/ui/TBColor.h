#pragma once

#include <QColor>
#include <QString>

// Turns a colour text of hexadecimal digits ("0099DC", "#0099dc", or the
// short form "09D") into an opaque colour. Never fails: any text that is not
// three or six hexadecimal digits, with or without a leading "#", gives black.
QColor pxColorWithHexValue(const QString &hex);
