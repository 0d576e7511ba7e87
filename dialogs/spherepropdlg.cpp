#include "spherepropdlg.h"

#include "resources/resource.h"
#include "ui/dialogs/dataexchange.h"
#include "ui/dialogs/dialogpaintcontext.h"

FW_IMPLEMENT_CLASS(CSpherePropDlg, fw::Dialog)

namespace {
// A tick mark and a tick spacing on each slider; the sliders' style hides both.
constexpr int kSliderTicPosition = 85;
constexpr int kSliderTicFrequency = 10;
// An arrow key moves a slider by the line size; Page keys and clicks in the
// channel by the page size.
constexpr int kSliderLineSize = 10;
constexpr int kSliderPageSize = 50;
// The swatch keeps this fraction of its frame's width free on every side.
constexpr std::int32_t kSwatchInsetDivisor = 22;

// A member and a slider's position, in the exchange's direction.
void exchangePosition(fw::DataExchange& dx, fw::SliderCtrl& slider, std::int32_t& value) {
    if (dx.failed()) return;
    if (dx.saveAndValidate())
        value = slider.GetPos();
    else
        slider.SetPos(value);
}
}  // namespace

CSpherePropDlg::CSpherePropDlg(QWidget* pParent) : fw::Dialog(IDD_SPHEREPROP, pParent) {}

CSpherePropDlg::~CSpherePropDlg() = default;

void CSpherePropDlg::SetProperties(const SphereProperties& properties) {
    m_red = properties.red;
    m_green = properties.green;
    m_blue = properties.blue;
    m_radius = properties.radius;
}

SphereProperties CSpherePropDlg::Properties() const { return {m_red, m_green, m_blue, m_radius}; }

fw::DialogRect CSpherePropDlg::SwatchInside(const fw::DialogRect& frame) {
    const std::int32_t inset = (frame.right - frame.left) / kSwatchInsetDivisor;
    fw::DialogRect swatch = frame;
    swatch.deflate(inset, inset);
    return swatch;
}

void CSpherePropDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    dx.bindControl(IDC_SPIN_RED, m_spinRed);
    dx.bindControl(IDC_SPIN_GREEN, m_spinGreen);
    dx.bindControl(IDC_SPIN_BLUE, m_spinBlue);
    dx.bindControl(IDC_SLIDER_RED, m_sliderRed);
    dx.bindControl(IDC_SLIDER_GREEN, m_sliderGreen);
    dx.bindControl(IDC_SLIDER_BLUE, m_sliderBlue);
    ExchangeColour(dx);
    dx.exchangeText(IDC_RADIUS, m_radius);
    dx.checkRange(m_radius, kRadiusMin, kRadiusMax);
}

int CSpherePropDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();

    fw::SliderCtrl* const sliders[] = {&m_sliderRed, &m_sliderGreen, &m_sliderBlue};
    fw::SpinCtrl* const spins[] = {&m_spinRed, &m_spinGreen, &m_spinBlue};
    for (fw::SliderCtrl* slider : sliders) slider->SetRange(kColorMin, kColorMax, false);
    for (fw::SpinCtrl* spin : spins) spin->SetRange(kColorMin, kColorMax);
    for (fw::SliderCtrl* slider : sliders) slider->SetTic(kSliderTicPosition);
    for (fw::SliderCtrl* slider : sliders) slider->SetTicFreq(kSliderTicFrequency);
    for (fw::SliderCtrl* slider : sliders) slider->SetLineSize(kSliderLineSize);
    for (fw::SliderCtrl* slider : sliders) slider->SetPageSize(kSliderPageSize);
    // The sliders stand where the first exchange could put them before their
    // range was set: the numbers come right with the first paint.
    SyncSpins();
    // The colour into the sliders, which now take 0 to 255; a component
    // outside goes to the nearer end, and its member with it.
    ExchangeColour(false);
    ExchangeColour(true);

    m_swatchRect = SwatchInside(ScreenToClient(GetWindowRect(GetDlgItem(IDC_SWATCH))));
    return 1;
}

void CSpherePropDlg::SyncSpins() {
    m_spinRed.SetPos(m_sliderRed.GetPos());
    m_spinGreen.SetPos(m_sliderGreen.GetPos());
    m_spinBlue.SetPos(m_sliderBlue.GetPos());
}

void CSpherePropDlg::ExchangeColour(fw::DataExchange& dx) {
    exchangePosition(dx, m_sliderRed, m_red);
    exchangePosition(dx, m_sliderGreen, m_green);
    exchangePosition(dx, m_sliderBlue, m_blue);
}

void CSpherePropDlg::ExchangeColour(bool saveAndValidate) {
    fw::DataExchange dx(*this, saveAndValidate);
    ExchangeColour(dx);
}

void CSpherePropDlg::OnPaint() {
    fw::DialogPaintContext dc(*this);
    dc.fillSolidRect(m_swatchRect, fw::rgbValue(m_red, m_green, m_blue));
    SyncSpins();
    fw::Dialog::OnPaint();
}

int CSpherePropDlg::OnEraseBkgnd(fw::DialogPaintContext& dc) { return fw::Dialog::OnEraseBkgnd(dc); }

void CSpherePropDlg::OnHScroll(fw::ScrollCode code, int position, QAbstractSlider* control) {
    // The moved slider's position reaches its member through the colour's
    // binding, as an OK reads it.
    ExchangeColour(true);
    SyncSpins();
    // Qt paints only inside a paint event: the swatch is filled with the new
    // colour by OnPaint, which the immediate repaint runs before returning.
    repaint();
    fw::Dialog::OnHScroll(code, position, control);
}
