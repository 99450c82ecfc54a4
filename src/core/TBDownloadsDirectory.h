#pragma once

#include <QUrl>

// The download folder as a file URL: the folder chosen in the options sheet
// (its path is kept under "Download Path Secure Bookmark") while it is an
// existing absolute directory, otherwise the user's Downloads folder (made
// when it does not exist yet).
QUrl downloadsDirectory();
// The chosen folder's path while it is set and no longer an existing
// directory (a removed folder, an unmounted disk), else empty: downloads must
// not go elsewhere without the user's word.
QString missingDownloadsFolder();
