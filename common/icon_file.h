#pragma once
// Icons made from the bytes of .ico files, read in place.

#include "common/text.h"
#include "platform/platform.h"

// An icon from .ico bytes: a 16-pixel image first, then a 32-pixel one (an image of 16
// colours or more that wide, or else the last one). None when the bytes hold no usable
// image.
IconHandle iconFromIcoBytes(Platform& platform, ByteSet icoFile);
