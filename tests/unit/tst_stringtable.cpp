/*
 * Runs lupdate over a source folder, reads the TS file it writes and holds it against a
 * translation table; each gap becomes a line of text. problems() does the whole comparison, with
 * readTable() for both files, and returns an empty list when nothing is wrong. One test applies it
 * to the program's sources for each language, the other to a small source and table with known
 * gaps, which shows that the check can fail. TB_LUPDATE_BIN and TB_SOURCE_DIR have to be defined
 * as string literals by the build.
 */
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// Every text the sources show through the string table (qtTrId, tbText,
// tbFormat) has a finished entry in each language's table, and no text is
// left to tr(), which the id-based tables cannot translate. The texts are
// found by Qt's own lupdate.
class TestStringTable : public QObject {
    Q_OBJECT

    struct Entry {
        QString translation;
        bool unfinished = false;
    };

    // id → entry of a TS file; messages without an id are listed under
    // "context: source" with `untranslatable`.
    static QHash<QString, Entry> readTable(const QString &path, QStringList *untranslatable = nullptr) {
        // A file that cannot be opened gives an empty table: problems() then reports each used id
        // as missing, or that lupdate found no texts.
        QHash<QString, Entry> table;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return table;
        QXmlStreamReader xml(&file);
        // These keep the last name, id and source read, because the translation that completes an
        // entry comes after them in the file.
        QString context;
        QString id;
        QString source;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"name") {
                context = xml.readElementText();
            } else if (xml.name() == u"message") {
                id = xml.attributes().value(QStringLiteral("id")).toString();
                // Cleared so that a message without a source is not listed under the text of the
                // one before it.
                source.clear();
            } else if (xml.name() == u"source") {
                source = xml.readElementText();
            } else if (xml.name() == u"translation") {
                const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                // Entries kept for texts that are no longer in the sources do not count. If such
                // an id is used again, it is reported as missing.
                if (type == u"vanished" || type == u"obsolete")
                    continue;
                Entry entry{QString(), type == u"unfinished"};
                // A translation with plural forms holds its text in child elements, which
                // readElementText() would by default take as an error.
                entry.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!id.isEmpty())
                    table.insert(id, entry);
                else if (untranslatable)
                    untranslatable->append(context + QStringLiteral(": ") + source);
            }
        }
        // The error travels as an entry with a key of its own, beside whatever was read before it.
        // problems() looks for that key in the language's table; in lupdate's output it is an id
        // the table lacks, so it is reported as missing.
        if (xml.hasError())
            table.insert(QStringLiteral("unreadable table ") + path, Entry{QString(), true});
        return table;
    }

    // What lupdate finds in the folder, against the table at tablePath:
    // ids missing there, unfinished or empty, and texts left to tr().
    static QStringList problems(const QString &sourceFolder, const QString &tablePath) {
        QTemporaryDir dir;
        const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
        QProcess lupdate;
        // The += adds tbText and tbFormat as further names for qtTrId, which itself stays known to
        // lupdate.
        lupdate.start(QStringLiteral(TB_LUPDATE_BIN),
                      {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-tr-function-alias"),
                       QStringLiteral("qtTrId+=tbText,qtTrId+=tbFormat"), sourceFolder, QStringLiteral("-ts"),
                       extracted});
        // A program that does not start, takes longer than a minute or exits with an error is
        // returned as a problem, so the caller's check for an empty list fails with the reason in
        // its message.
        if (!lupdate.waitForFinished(60000) || lupdate.exitCode() != 0)
            return {QStringLiteral("lupdate failed: ") +
                    QString::fromLocal8Bit(lupdate.readAllStandardError())};
        QStringList found;
        QStringList untranslatable;
        // Only lupdate's side collects texts without an id. The table is asked just for the ids in
        // use, so an entry it has beyond them is no problem.
        const QHash<QString, Entry> used = readTable(extracted, &untranslatable);
        const QHash<QString, Entry> table = readTable(tablePath);
        // With a wrong folder there would be nothing to compare and so no problem, and the test
        // would pass without having checked a text.
        if (used.size() < 1)
            found.append(QStringLiteral("lupdate found no texts"));
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (it.key().startsWith(QStringLiteral("unreadable table ")))
                found.append(it.key());
        }
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            const auto entry = table.constFind(it.key());
            if (entry == table.cend())
                found.append(QStringLiteral("missing: ") + it.key());
            else if (entry->unfinished || entry->translation.trimmed().isEmpty())
                found.append(QStringLiteral("unfinished: ") + it.key());
        }
        for (const QString &text : std::as_const(untranslatable))
            found.append(QStringLiteral("not in the string table: ") + text);
        // A QHash has no fixed order; sorted, the list can be compared with an expected one.
        found.sort();
        return found;
    }

    static QString tablePath(const QString &language) {
        return QStringLiteral(TB_SOURCE_DIR "/resources/translations/tunebox_%1.ts").arg(language);
    }

private Q_SLOTS:
    void everyTextHasAFinishedEntry_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("ru") << "ru";
        QTest::newRow("en") << "en";
    }

    void everyTextHasAFinishedEntry() {
        QFETCH(QString, language);
        // Checked first, so that a wrong path fails here and not as a long list of missing ids.
        QVERIFY(QFile::exists(tablePath(language)));
        const QStringList found = problems(QStringLiteral(TB_SOURCE_DIR "/src"), tablePath(language));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // The check itself: a key the table lacks, one left unfinished, a tr()
    // text, and keys reached through tbText and tbFormat.
    void checkFindsWhatIsMissing() {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("src"));
        QFile source(dir.filePath(QStringLiteral("src/Fixture.cpp")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        // This source is read by lupdate and never compiled, so tbText and tbFormat need no
        // declaration. DONE_KEY is the text that must not be reported.
        source.write("#include <QObject>\n"
                     "class Fixture : public QObject {\n"
                     "    Q_OBJECT\n"
                     "    void f();\n"
                     "};\n"
                     "void Fixture::f() {\n"
                     "    qtTrId(\"DONE_KEY\");\n"
                     "    qtTrId(\"NEW_KEY\");\n"
                     "    tbText(\"HALF_KEY\");\n"
                     "    tbFormat(\"FORMAT_KEY\", 3);\n"
                     "    setObjectName(tr(\"Plain text\"));\n"
                     "}\n");
        // Closing writes out what is still buffered, before lupdate reads the file from another
        // process.
        source.close();
        QFile table(dir.filePath(QStringLiteral("table.ts")));
        QVERIFY(table.open(QIODevice::WriteOnly));
        // HALF_KEY has a text but is marked unfinished, FORMAT_KEY has no mark but an empty text:
        // one for each half of the condition in problems(). NEW_KEY is left out.
        table.write(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
            "<TS version=\"2.1\" language=\"ru_RU\" sourcelanguage=\"en\"><context><name></name>\n"
            "<message id=\"DONE_KEY\"><source>Done</source><translation>Готово</translation></message>\n"
            "<message id=\"HALF_KEY\"><source>Half</source>"
            "<translation type=\"unfinished\">Пол</translation></message>\n"
            "<message id=\"FORMAT_KEY\"><source>%@ tracks</source><translation></translation></message>\n"
            "</context></TS>\n");
        table.close();
        // In the order sort() gives: by the prefix first, then FORMAT_KEY before HALF_KEY. The
        // tr() text is listed with its context, the class Fixture.
        const QStringList expected{QStringLiteral("missing: NEW_KEY"),
                                   QStringLiteral("not in the string table: Fixture: Plain text"),
                                   QStringLiteral("unfinished: FORMAT_KEY"),
                                   QStringLiteral("unfinished: HALF_KEY")};
        const QStringList found = problems(dir.filePath(QStringLiteral("src")), table.fileName());
        QVERIFY2(found == expected, qPrintable(found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestStringTable)
#include "tst_stringtable.moc"
