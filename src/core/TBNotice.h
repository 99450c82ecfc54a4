#pragma once

#include <QMetaType>
#include <QString>

// A message for the user, as logic reports it: the text (already
// translated), what kind of message it is and whether it goes away by itself.
// The window decides how each kind looks; logic never picks colours.
struct TBNotice {
    enum class Kind {
        Information,     // progress and results
        Success,         // something asked for was done
        Warning,         // nothing went wrong, but nothing came of it either
        Error,           // a failure the user can act on
        UnexpectedError, // a transport failure nobody planned for
    };

    QString text;
    Kind kind = Kind::Information;
    bool autoHide = true;
    // A button the banner shows beside the text (its label), which hands `action` back to whoever
    // posted the notice (TBServices::noticeActionTriggered). Empty for none.
    QString action;
    QString actionText;

    bool operator==(const TBNotice &other) const = default;
};

Q_DECLARE_METATYPE(TBNotice)
