#pragma once

#include "player/TBSoundFilters.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// The small equalizer window (Tools → Equalizer…): a switch, the presets,
// the pre-amplifier and the ten bands, in whole decibels from -12 to +12.
// Every move is sent at once with filtersChanged; the window keeps no
// settings of its own (the player stores them).
class TBEqualizerWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBEqualizerWindow(QWidget *parent = nullptr);

    // Shows these values (the equalizer's part of them); emits nothing.
    void setFilters(const TBSoundFilters &filters);
    // The equalizer's part as the controls show it, the rest as last set.
    TBSoundFilters filters() const;

    QCheckBox *enabledBox() const { return m_enabled; }
    QComboBox *presetBox() const { return m_presets; }
    QSlider *preampSlider() const { return m_preamp; }
    QSlider *bandSlider(int band) const { return m_bands.at(band); }

Q_SIGNALS:
    void filtersChanged(const TBSoundFilters &filters);

private:
    void controlsChanged();
    void presetChosen(int index);
    void showPreset();

    TBSoundFilters m_filters;
    QCheckBox *m_enabled = nullptr;
    QComboBox *m_presets = nullptr;
    QSlider *m_preamp = nullptr;
    QList<QSlider *> m_bands;
    QList<QLabel *> m_values;
    bool m_filling = false;
};
