// Reading a print job back with poppler's own tools: pdfinfo for the pages,
// pdfimages for the images each page holds (their kind, depth and
// compression) and their pixels (PBM and PPM files, decoded here).
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// One line of `pdfimages -list`.
struct PdfImageInfo {
  int page = 0;
  std::string type;      // "image", "mask", "stencil", ...
  int width = 0, height = 0;
  std::string color;     // "gray", "rgb", "-"
  int bitsPerComponent = 0;
  std::string encoding;  // "image" (Flate or none), "jpeg", ...
  int xPpi = 0, yPpi = 0;  // the image's pixels per inch on the page
};

// Pixels of one extracted image: rows top-down, one value per pixel
// (0x00RRGGBB; a PBM's black is 0, its white 0xFFFFFF).
struct PdfImagePixels {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;
  unsigned At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The page count pdfinfo reports, -1 when it cannot read the file.
int PdfPageCount(const std::string& pdf);
std::vector<PdfImageInfo> PdfImageList(const std::string& pdf);
// Every image (and mask) of the file in the order of the list, as pdfimages
// writes them without options (PBM for 1 bit, PGM or PPM otherwise).
std::vector<PdfImagePixels> PdfImages(const std::string& pdf, const std::string& workFolder);
// A page as poppler renders it (pdftoppm) at a resolution, without
// smoothing.
PdfImagePixels RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& workFolder);

}  // namespace testing_support
