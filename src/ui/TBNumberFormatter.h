#pragma once

#include <QValidator>

#include <optional>

// Digits-only input for the numeric limit fields: refuses, with the system
// beep, any edit that would make the text longer than `length` characters,
// negative, or anything but one integer.
class TBNumberFormatter : public QValidator {
    Q_OBJECT
public:
    explicit TBNumberFormatter(qint64 length = 0, QObject *parent = nullptr);

    qint64 length() const { return m_length; }
    void setLength(qint64 length) { m_length = length; }

    // The check of one proposed text; beeps when it refuses.
    bool isPartialStringValid(const QString &partialString) const;

    State validate(QString &input, int &pos) const override;

    // The integer at the start of a text, as a number field reads it:
    // leading white space, an optional sign and digits; 0 when there are none.
    static qint64 integerValue(const QString &text);

    // One integer and nothing else but surrounding white space; no value when
    // the text is not exactly that (or the number does not fit).
    static std::optional<qint64> scanInteger(const QString &text);

Q_SIGNALS:
    // Emitted with the beep each time an edit is refused.
    void refused() const;

private:
    qint64 m_length = 0;
};
