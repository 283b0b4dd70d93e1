#pragma once

#include <QIcon>

namespace tessel {

// The image list of the play and record buttons, in this order.
enum TButtonImage { ImagePlay = 0, ImageStopBlue = 1, ImageNoRecord = 2, ImageRecord = 3 };

QIcon ButtonImage(TButtonImage image);

}  // namespace tessel
