#pragma once

#include "ui/TBWebPage.h"

#include <QObject>

// The browser plugin: web pages made with Qt WebEngine, off the record.
class TBWebEnginePlugin : public QObject, public TBWebPageFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TBWebPageFactory_iid)
    Q_INTERFACES(TBWebPageFactory)
public:
    TBWebEnginePlugin();

    std::unique_ptr<TBWebPage> createPage(QWidget *parent, TBWebPage::Callbacks callbacks) override;
};
