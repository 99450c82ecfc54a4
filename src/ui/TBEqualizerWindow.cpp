/*
 * Keeps a set of sound filter values and the controls that show them in step, in both directions.
 * Values from outside enter through setFilters, which moves the controls silently; a moved control
 * goes through controlsChanged, which reads the controls back and emits filtersChanged. A chosen
 * preset takes the first path and then emits once itself. Each path runs showPreset to refresh the
 * preset box and the gain labels. m_filling tells the two directions apart.
 */
#include "ui/TBEqualizerWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int sliderLimit = static_cast<int>(TBSoundFilters::gainLimit);

// The last text serves every name not matched above, so a further preset needs its own branch
// here.
QString presetText(const QString &name) {
    //% "Flat"
    if (name == QLatin1String("flat"))
        return qtTrId("EQUALIZER_PRESET_FLAT");
    //% "Bass"
    if (name == QLatin1String("bass"))
        return qtTrId("EQUALIZER_PRESET_BASS");
    //% "Treble"
    if (name == QLatin1String("treble"))
        return qtTrId("EQUALIZER_PRESET_TREBLE");
    //% "Vocal"
    if (name == QLatin1String("vocal"))
        return qtTrId("EQUALIZER_PRESET_VOCAL");
    //% "Rock"
    if (name == QLatin1String("rock"))
        return qtTrId("EQUALIZER_PRESET_ROCK");
    //% "Pop"
    if (name == QLatin1String("pop"))
        return qtTrId("EQUALIZER_PRESET_POP");
    //% "Classical"
    if (name == QLatin1String("classical"))
        return qtTrId("EQUALIZER_PRESET_CLASSICAL");
    //% "Electronic"
    return qtTrId("EQUALIZER_PRESET_ELECTRONIC");
}

// Whole thousands are shortened: 500 stays "500", 16000 becomes "16k". The integer division drops
// a remainder.
QString bandText(int frequency) {
    return frequency >= 1000 ? QStringLiteral("%1k").arg(frequency / 1000) : QString::number(frequency);
}

// Positive gains get an explicit plus sign: 3 gives "+3", 0 gives "0" and -3 gives "-3".
QString gainText(int gain) {
    return gain > 0 ? QStringLiteral("+%1").arg(gain) : QString::number(gain);
}

QSlider *makeSlider(QWidget *parent) {
    auto *slider = new QSlider(Qt::Vertical, parent);
    slider->setRange(-sliderLimit, sliderLimit);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setTickInterval(6);
    slider->setPageStep(3);
    slider->setMinimumHeight(140);
    return slider;
}

} // namespace

TBEqualizerWindow::TBEqualizerWindow(QWidget *parent) : QDialog(parent) {
    //% "Equalizer"
    setWindowTitle(qtTrId("EQUALIZER_TITLE"));

    //% "Equalizer on"
    m_enabled = new QCheckBox(qtTrId("EQUALIZER_ON"), this);
    m_presets = new QComboBox(this);
    // The untranslated name is stored as item data; presetChosen and showPreset find presets by
    // it, whatever the language.
    for (const TBSoundFilters::Preset &preset : TBSoundFilters::presets())
        m_presets->addItem(presetText(preset.name), preset.name);
    //% "Preset"
    m_presets->setAccessibleName(qtTrId("EQUALIZER_PRESET"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_enabled);
    top->addStretch(1);
    top->addWidget(new QLabel(qtTrId("EQUALIZER_PRESET"), this));
    top->addWidget(m_presets);

    auto *grid = new QGridLayout;
    // Lays out one slider with its gain above and its name below, and appends the gain label to
    // m_values, so the order of the calls sets the labels' indexes.
    const auto addColumn = [&](int column, QSlider *slider, const QString &name) {
        auto *value = new QLabel(this);
        value->setAlignment(Qt::AlignCenter);
        auto *label = new QLabel(name, this);
        label->setAlignment(Qt::AlignCenter);
        slider->setAccessibleName(name);
        grid->addWidget(value, 0, column);
        grid->addWidget(slider, 1, column, Qt::AlignHCenter);
        grid->addWidget(label, 2, column);
        m_values.append(value);
        connect(slider, &QSlider::valueChanged, this, &TBEqualizerWindow::controlsChanged);
    };
    m_preamp = makeSlider(this);
    //% "Preamp"
    addColumn(0, m_preamp, qtTrId("EQUALIZER_PREAMP"));
    // Column 1 stays empty as a gap between the preamp and the bands, which is why band 0 goes to
    // column 2.
    grid->setColumnMinimumWidth(1, 12);
    for (int band = 0; band < TBSoundFilters::bandCount; ++band) {
        m_bands.append(makeSlider(this));
        addColumn(band + 2, m_bands.last(), bandText(TBSoundFilters::bandFrequencies[band]));
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);

    connect(m_enabled, &QCheckBox::toggled, this, &TBEqualizerWindow::controlsChanged);
    // activated comes from the user's choice, not from setCurrentIndex, so showPreset can change
    // the selection without applying a preset.
    connect(m_presets, &QComboBox::activated, this, &TBEqualizerWindow::presetChosen);
    // Needs all sliders and labels in place, since showPreset reads every one of them.
    setFilters(TBSoundFilters());
}

// Without m_filling, the first control to change would make controlsChanged store the old slider
// values in m_filters, and the lines after it would then show those instead of the new ones.
// showPreset is called at the end because controls that already had the right value send no
// signal.
void TBEqualizerWindow::setFilters(const TBSoundFilters &filters) {
    m_filling = true;
    m_filters = filters.clamped();
    m_enabled->setChecked(m_filters.equalizerOn);
    // Sliders hold whole numbers, so 2.6 shows as 3; m_filters keeps the fraction until a control
    // is moved.
    m_preamp->setValue(static_cast<int>(std::lround(m_filters.preamp)));
    for (int band = 0; band < TBSoundFilters::bandCount; ++band)
        m_bands.at(band)->setValue(static_cast<int>(std::lround(m_filters.gains[band])));
    m_filling = false;
    showPreset();
}

// Starts from the stored values so that settings without a control here pass through unchanged.
TBSoundFilters TBEqualizerWindow::filters() const {
    TBSoundFilters filters = m_filters;
    filters.equalizerOn = m_enabled->isChecked();
    filters.preamp = m_preamp->value();
    for (int band = 0; band < TBSoundFilters::bandCount; ++band)
        filters.gains[band] = m_bands.at(band)->value();
    return filters;
}

void TBEqualizerWindow::controlsChanged() {
    showPreset();
    if (m_filling)
        return;
    m_filters = filters();
    Q_EMIT filtersChanged(m_filters);
}

// An item whose data names no preset changes nothing and emits nothing. Otherwise just the gains
// and the switch change; the preamp keeps its value.
void TBEqualizerWindow::presetChosen(int index) {
    const QString name = m_presets->itemData(index).toString();
    for (const TBSoundFilters::Preset &preset : TBSoundFilters::presets()) {
        if (preset.name != name)
            continue;
        TBSoundFilters chosen = filters();
        chosen.gains = preset.gains;
        // Choosing a preset means wanting to hear it.
        chosen.equalizerOn = true;
        setFilters(chosen);
        // setFilters is silent, so the change is announced here, once and with the clamped values.
        Q_EMIT filtersChanged(m_filters);
        return;
    }
}

// Reads the controls through filters() rather than m_filters, which controlsChanged has not yet
// updated when it calls this.
void TBEqualizerWindow::showPreset() {
    const QSignalBlocker blocker(m_presets);
    const TBSoundFilters shown = filters();
    const int index = m_presets->findData(shown.presetName());
    if (index >= 0) {
        if (m_presets->count() > TBSoundFilters::presets().size())
            m_presets->removeItem(m_presets->count() - 1);
        m_presets->setCurrentIndex(index);
    } else {
        // The count tells whether the extra item is there already, so it is not added twice.
        if (m_presets->count() == TBSoundFilters::presets().size())
            //% "Custom"
            m_presets->addItem(qtTrId("EQUALIZER_PRESET_CUSTOM"), QString());
        m_presets->setCurrentIndex(m_presets->count() - 1);
    }
    // Label 0 belongs to the preamp, so band 0 has label 1.
    m_values.at(0)->setText(gainText(m_preamp->value()));
    for (int band = 0; band < TBSoundFilters::bandCount; ++band)
        m_values.at(band + 1)->setText(gainText(m_bands.at(band)->value()));
}
