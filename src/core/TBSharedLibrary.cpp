/*
 * Loads the library once, on construction; a failure's text makes later resolve() calls give
 * nullptr.
 */
#include "core/TBSharedLibrary.h"

TBSharedLibrary::TBSharedLibrary(const QString &name, int majorVersion) : m_file(name, majorVersion) {
    if (!m_file.load())
        m_error = m_file.errorString();
}
