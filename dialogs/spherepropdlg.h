#pragma once

#include <cstdint>

#include "sphereproperties.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/dialogrect.h"
#include "ui/controls/sliderctrl.h"
#include "ui/controls/spinctrl.h"

/// The modal dialog in which the user edits one sphere's colour (three
/// sliders of 0 to 255 with their numbers and a live swatch) and its radius
/// (a number from 0 to 1000). The caller gives it the sphere's properties
/// before the run (SetProperties: m_red, m_green, m_blue and m_radius) and
/// takes them back after an OK (Properties). The data exchange binds the
/// colour to the sliders and the radius to its field; a slider's movement
/// reaches its member through the same binding.
class CSpherePropDlg : public fw::Dialog {
    FW_DECLARE_CLASS(CSpherePropDlg)
public:
    explicit CSpherePropDlg(QWidget* pParent = nullptr);
    ~CSpherePropDlg() override;

    /// The properties the dialog opens with.
    void SetProperties(const SphereProperties& properties);
    /// What the members hold: after an OK, the properties the user chose.
    SphereProperties Properties() const;

private:
    fw::SpinCtrl m_spinRed;
    fw::SpinCtrl m_spinGreen;
    fw::SpinCtrl m_spinBlue;
    fw::SliderCtrl m_sliderRed;
    fw::SliderCtrl m_sliderGreen;
    fw::SliderCtrl m_sliderBlue;

public:
    double m_radius = 1.0;
    std::int32_t m_red = 0;
    std::int32_t m_green = 255;
    std::int32_t m_blue = 0;

private:
    fw::DialogRect m_swatchRect;  // dialog client pixels, set by OnInitDialog

public:
    // What the dialog lets the user choose.
    static constexpr int kColorMin = 0;
    static constexpr int kColorMax = 255;
    static constexpr double kRadiusMin = 0.0;
    static constexpr double kRadiusMax = 1000.0;

    /// Where the swatch is painted during a run.
    const fw::DialogRect& swatchRect() const { return m_swatchRect; }
    /// The swatch inside its frame: the frame shrunk on every side by its
    /// width / 22 (whole pixels, the rest dropped), at top and bottom too.
    static fw::DialogRect SwatchInside(const fw::DialogRect& frame);

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    int OnInitDialog() override;
    void OnPaint() override;
    /// Kept: the dialog's erase handler, which erases as every dialog does.
    int OnEraseBkgnd(fw::DialogPaintContext& dc) override;
    void OnHScroll(fw::ScrollCode code, int position, QAbstractSlider* control) override;

private:
    /// Shows each slider's position in its number field, through its up-down control.
    void SyncSpins();
    /// The colour and the sliders: written, each slider takes its component
    /// (clamped to its range); read, each component takes its slider's position.
    void ExchangeColour(fw::DataExchange& dx);
    /// The same as an exchange of its own, in one direction.
    void ExchangeColour(bool saveAndValidate);
};
