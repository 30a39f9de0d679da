#pragma once

#include <QImage>
#include <QString>

// The frames of the About window's walking penguin, drawn here rather than shipped as
// pictures: "PenguinWalkAbout00" to "PenguinWalkAbout15", one step cycle.
namespace AboutPenguinFrames {

inline constexpr int frameCount = 16;

// "PenguinWalkAbout" and the index as two digits.
QString frameName(int index);
// The frame of that name (256 by 256, transparent around the bird), or a null image for a
// name that is not one of the frames. Drawn once per name.
QImage image(const QString &name);

}  // namespace AboutPenguinFrames
