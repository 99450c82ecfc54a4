#pragma once

#include <QUrl>

// The download folder as a file URL: the folder chosen in the options sheet
// (its path is kept under "Download Path Secure Bookmark") while it is an
// existing absolute directory, otherwise the user's Downloads folder (made
// when it does not exist yet).
QUrl downloadsDirectory();
