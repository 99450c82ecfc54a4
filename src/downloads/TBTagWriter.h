#pragma once

#include <QString>

// Writes the artist and the title of a downloaded track into its mp3 file, as
// the ID3v2 frames TPE1 and TIT2 (TagLib).
//
// The audio is not copied where the filesystem can insert blocks at a file's
// start (ext4, XFS): the new tag goes in place of the old one, padded to fill
// the blocks inserted for it, so tagging a file of a gigabyte costs as much as
// tagging a small one. Elsewhere the tag and the audio are written into a copy
// of the file next to it, which then replaces the file in one rename. Whatever
// fails on the way, the file stays as it was. The audio frames are never
// rewritten, only moved behind the tag;
// other frames of a tag already in the file, and ID3v1 or APE tags at its end,
// are kept. A tag of version 2.3 stays 2.3; any other is written as 2.4.
//
//     QString error;
//     if (!TBTagWriter::writeArtistAndTitle(path, artist, title, &error))
//         qWarning() << error;
class TBTagWriter {
public:
    // Sets both frames (an empty text leaves its frame as it is). False, with
    // the reason in *error, when the file is missing, not writable, not an mp3
    // or the new copy could not be made; the file is then not touched.
    static bool writeArtistAndTitle(const QString &path, const QString &artist, const QString &title,
                                    QString *error = nullptr);

    // A name as it goes into a frame: control characters (line breaks, NUL)
    // become spaces, runs of whitespace one space, and the ends are trimmed.
    static QString frameText(const QString &text);
};
