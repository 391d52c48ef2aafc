// What the clipboard viewer shows: the image on the clipboard, read from
// the forms Scribeplot puts there (and other programs' images).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

#include "clipview/picture.h"

class QMimeData;

struct ClipImage {
  // The image, at its own depth; null when there is none the viewer shows.
  std::shared_ptr<const clipview::Picture> picture;
  QString format;        // "DIB (image/bmp)", "PCX (image/x-pcx)", "Bitmap (image/png)" ...
  int bitsPerPixel = 0;  // of the data as they were put there; 0 when unknown or a picture's
  QSize size;            // as the data state it, shown or not
  // Why an image that is there cannot be shown, with its size; empty when
  // it is shown or there is none.
  QString refusal;
  bool Shown() const { return picture != nullptr; }
};

// The clipboard's image, decoded by the viewer's own decoders (never Qt's
// image reader): a .bmp file's bytes (image/bmp offered on its own, a DIB),
// a .pcx file's, or a picture under Qt's image targets (image/png, or
// image/bmp as one more of their encodings); an image of this process's own
// clipboard as it is. A form that cannot be decoded gives way to the next;
// when none can, the first one's reason is kept.
ClipImage ReadClipImage(const QMimeData* data, const clipview::Limits& limits = {});

// The part `rect` (image pixels, within the picture) of the picture as a
// QImage of that size: indexed at 1 to 8 bits, RGB888 at 24, RGBA8888 at 32.
QImage PictureSection(const clipview::Picture& picture, const QRect& rect);

// The memory the system has free for a picture (MemAvailable less a
// margin for the rest of the viewer).
uint64_t FreeMemoryForPictures();

// "Scribeplot Clipboard Viewer", then the format, the size and the depth.
QString ViewerTitle(const ClipImage& clip);
// What the window says in place of the image: no image, or why this one
// cannot be shown, with its size.
QString ViewerMessage(const ClipImage& clip);

// Where a window of `size` goes when nobody places it (an X server without
// a window manager puts it at the top left, over whatever is there): the
// corner of `available` where it covers the least of `others`, the windows
// already on the screen; the top left of `available` when it does not fit.
QPoint LeastCoveringCorner(const QRect& available, const QSize& size, const QList<QRect>& others);

// The viewer's first size for an image of `image` pixels (null: none): as
// large as the image with the scroll area's frame round it, up to 640 x 400
// (scroll bars of `scrollBar` pixels then take their room), in the same
// units as `image` (logical pixels: the window fits its image at every
// device pixel ratio). With no image to show, 640 x 400 for the message.
QSize ViewerSize(const QSize& image, int frame, int scrollBar);
