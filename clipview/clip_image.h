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

class QMimeData;

struct ClipImage {
  QImage image;        // null when the clipboard holds no image the viewer reads
  QString format;      // "DIB (image/bmp)", "PCX (image/x-pcx)", "Bitmap (image/png)" ...
  int bitsPerPixel = 0;  // of the data as they were put there; 0 when unknown
};

// The clipboard's image: a .bmp file's bytes (image/bmp offered on its own,
// a DIB), a .pcx file's, or a picture Qt decodes from its image targets
// (image/png and the like, among which image/bmp is one more encoding).
ClipImage ReadClipImage(const QMimeData* data);

// A .pcx file's bytes (version 5, run-length encoded; 1, 4 or 8 bits in
// one plane, or three 8-bit planes) as an image, or a null image.
QImage DecodePcx(const QByteArray& bytes, int* bitsPerPixel = nullptr);

// "Scribeplot Clipboard Viewer", then the format, the size and the depth.
QString ViewerTitle(const ClipImage& clip);

// Where a window of `size` goes when nobody places it (an X server without
// a window manager puts it at the top left, over whatever is there): the
// corner of `available` where it covers the least of `others`, the windows
// already on the screen; the top left of `available` when it does not fit.
QPoint LeastCoveringCorner(const QRect& available, const QSize& size, const QList<QRect>& others);

// The viewer's first size for an image of `image` pixels (null: none): as
// large as the image with the scroll area's frame round it, up to 640 x 400
// (scroll bars of `scrollBar` pixels then take their room), and no smaller
// than 320 x 120, so that a short text is not shown in a mostly empty window.
QSize ViewerSize(const QSize& image, int frame, int scrollBar);
