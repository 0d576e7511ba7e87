#pragma once

#include <QImage>
#include <QPoint>
#include <optional>

/// What the Wayland compositor shows, taken with its screenshot client
/// (the compositor of the tests runs with its debugging protocols on). A
/// client cannot learn where its windows are, so a test finds its own
/// picture in the screenshot instead.
namespace compositorscreen {

/// The whole output as the compositor last composed it; a null image when
/// the screenshot could not be taken.
QImage grab();

/// Where `part` lies in `screen`, pixel for pixel; nothing when it is not
/// there.
std::optional<QPoint> find(const QImage& screen, const QImage& part);

}  // namespace compositorscreen
