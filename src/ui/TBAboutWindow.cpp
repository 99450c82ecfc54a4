/*
 * Builds the About dialog as one HTML page in a single label above a Close button. The constructor
 * does all the work: it turns the library table into HTML rows, then puts these, the translated
 * texts and the website address into the page. Plain text is escaped before it enters the markup.
 */
#include "ui/TBAboutWindow.h"

#include "core/TBTranslations.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

struct Library {
    const char *name;
    const char *licence;
};

// What the program links, and the licence each is used under.
constexpr Library libraries[] = {
    {"Qt 6 (Widgets, Network, WebEngine, Svg, DBus)", "LGPL-3.0"},
    {"libmpv", "GPL-2.0-or-later"},
    {"FFmpeg (libavformat, libavcodec, libavutil)",
     "LGPL-2.1-or-later, GPL-2.0-or-later as Debian builds it"},
    {"TagLib", "LGPL-2.1 / MPL-1.1"},
    {"libcurl", "curl"},
    {"cpp-httplib", "MIT"},
    {"simdjson", "Apache-2.0"},
    {"OpenSSL 3", "Apache-2.0"},
    {"libxcb", "MIT"},
};

} // namespace

TBAboutWindow::TBAboutWindow(const QUrl &website, QWidget *parent) : QDialog(parent) {
    //% "About Tunebox"
    setWindowTitle(qtTrId("ABOUT_TITLE"));
    // The rows are finished markup with their cells already escaped, so they go into the page
    // below as they are; escaping them again would show the tags as text.
    QString rows;
    for (const Library &library : libraries) {
        rows += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(QString::fromUtf8(library.name).toHtmlEscaped(),
                         QString::fromUtf8(library.licence).toHtmlEscaped());
    }
    // Escaping also covers double quotes, which lets the same string serve inside the href
    // attribute and as the link's visible text.
    const QString site = website.toString().toHtmlEscaped();
    // The multi-argument arg() fills all places in one pass, so a percent sign followed by a digit
    // in an inserted text, such as an encoded website address, is not taken for a place marker.
    const QString html =
        QStringLiteral(
            "<h2>Tunebox</h2><p>%1</p><p>%2</p><p><b>%3</b></p><table>%4</table><p><a href=\"%5\">%5</a></p>")
            //% "Version %@ (Qt %@)"
            .arg(tbFormat("ABOUT_VERSION", QStringLiteral(TB_VERSION), QString::fromUtf8(qVersion()))
                     .toHtmlEscaped(),
                 //% "Search, play and download the music of VK."
                 qtTrId("ABOUT_WHAT").toHtmlEscaped(),
                 //% "Built on these libraries, each under its own licence:"
                 qtTrId("ABOUT_LIBRARIES").toHtmlEscaped(), rows, site);
    m_text = new QLabel(html, this);
    m_text->setObjectName(QStringLiteral("aboutText"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setOpenExternalLinks(true);
    m_text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so pressing it emits rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
}
