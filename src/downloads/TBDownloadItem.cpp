#include "downloads/TBDownloadItem.h"

TBDownloadItem::TBDownloadItem(QObject *parent) : QObject(parent) {}

TBDownloadItem::~TBDownloadItem() = default;
