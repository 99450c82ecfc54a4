/*
 * Passes the properties and commands of the player's D-Bus interface on to the TBMprisService that
 * owns the adaptor. It keeps no playback state, so each read asks the service afresh and whatever
 * limits apply to a command are applied there. Changes travel the other way without passing
 * through these methods: the service sends PropertiesChanged itself and emits Seeked on this
 * object.
 */
#include "platform/TBMprisPlayerAdaptor.h"

#include "platform/TBMprisService.h"

// The service is also the QObject parent: it deletes the adaptor, so m_service stays valid, and
// QtDBus finds the adaptor among its children.
TBMprisPlayerAdaptor::TBMprisPlayerAdaptor(TBMprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service) {}

TBMprisPlayerAdaptor::~TBMprisPlayerAdaptor() = default;

QString TBMprisPlayerAdaptor::playbackStatus() const {
    return m_service->playbackStatus();
}

bool TBMprisPlayerAdaptor::shuffle() const {
    return m_service->shuffle();
}

void TBMprisPlayerAdaptor::setShuffle(bool on) {
    m_service->setShuffle(on);
}

QVariantMap TBMprisPlayerAdaptor::metadata() const {
    return m_service->metadata();
}

double TBMprisPlayerAdaptor::volume() const {
    return m_service->volume();
}

void TBMprisPlayerAdaptor::setVolume(double volume) {
    m_service->setVolume(volume);
}

qlonglong TBMprisPlayerAdaptor::position() const {
    return m_service->position();
}

bool TBMprisPlayerAdaptor::canGoNext() const {
    return m_service->canGoNext();
}

bool TBMprisPlayerAdaptor::canGoPrevious() const {
    return m_service->canGoPrevious();
}

bool TBMprisPlayerAdaptor::canPlay() const {
    return m_service->canPlay();
}

bool TBMprisPlayerAdaptor::canPause() const {
    return m_service->canPause();
}

bool TBMprisPlayerAdaptor::canSeek() const {
    return m_service->canSeek();
}

void TBMprisPlayerAdaptor::Next() {
    m_service->next();
}

void TBMprisPlayerAdaptor::Previous() {
    m_service->previous();
}

void TBMprisPlayerAdaptor::Pause() {
    m_service->pause();
}

void TBMprisPlayerAdaptor::PlayPause() {
    m_service->playPause();
}

void TBMprisPlayerAdaptor::Stop() {
    m_service->stop();
}

void TBMprisPlayerAdaptor::Play() {
    m_service->play();
}

void TBMprisPlayerAdaptor::Seek(qlonglong Offset) {
    m_service->seek(Offset);
}

void TBMprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) {
    m_service->setPosition(TrackId, Position);
}

// The service's bool result is dropped here, because the service itself sends the D-Bus error for
// a refused address.
void TBMprisPlayerAdaptor::OpenUri(const QString &Uri) {
    m_service->openUri(Uri);
}
