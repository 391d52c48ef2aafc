/*
 * Runs poppler's command-line tools on a PDF through the shell and turns what they print or write
 * into structs the tests can compare. Page count and image list are parsed from the text that
 * Capture collects. For pixels, the tool writes Netpbm files under workFolder, and ReadNetpbm
 * decodes them once Capture has returned. The tools' error output is discarded, so a failed
 * command shows up as missing output.
 */
#include "tests/print/pdf_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {
namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Reads until the pipe closes, and pclose then waits for the command, so files it writes are
// complete on return. The exit status is dropped; if popen fails the result is empty.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// Netpbm's binary forms: P4 (1 bit, 1 = black), P5 (grey), P6 (colour).
bool ReadNetpbm(const std::string& path, PdfImagePixels& image) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 0;
  // Skips blanks and # comment lines, then takes text up to the next blank. The position stays on
  // that blank, which matters after the last header field, where the pixel data begins one byte
  // later.
  auto token = [&]() {
    for (;;) {
      while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
      if (at < data.size() && data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
        continue;
      }
      break;
    }
    size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  const std::string magic = token();
  image.width = std::stoi(token());
  image.height = std::stoi(token());
  // P4 headers carry no maximum value; reading one would eat into the pixel data.
  const int maxValue = magic == "P4" ? 1 : std::stoi(token());
  ++at;  // the one blank after the header
  // Above 255 each sample takes two bytes, which the loops below do not decode.
  if (maxValue > 255) return false;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
  const size_t left = data.size() - at;
  if (magic == "P4") {
    // P4 rows are padded to whole bytes: 45 pixels take (45 + 7) / 8 = 6 bytes.
    const size_t rowBytes = (image.width + 7) / 8;
    if (left < rowBytes * image.height) return false;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
        const bool black = (p[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        image.pixels[static_cast<size_t>(y) * image.width + x] = black ? 0 : 0xFFFFFF;
      }
    return true;
  }
  const int channels = magic == "P6" ? 3 : 1;
  if (magic != "P5" && magic != "P6") return false;
  if (left < static_cast<size_t>(image.width) * image.height * channels) return false;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const unsigned char* v = p + i * channels;
    image.pixels[i] = channels == 3 ? (v[0] << 16) | (v[1] << 8) | v[2] : (v[0] << 16) | (v[0] << 8) | v[0];
  }
  return true;
}

}  // namespace

int PdfPageCount(const std::string& pdf) {
  std::istringstream lines(Capture("pdfinfo " + Quote(pdf) + " 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

std::vector<PdfImageInfo> PdfImageList(const std::string& pdf) {
  std::vector<PdfImageInfo> list;
  std::istringstream lines(Capture("pdfimages -list " + Quote(pdf) + " 2>/dev/null"));
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    if (++row <= 2) continue;  // the heading and its rule
    std::istringstream fields(line);
    PdfImageInfo i;
    int number = 0, components = 0, object = 0, generation = 0;
    std::string interpolate;
    // A row counts if all fourteen fields parse; the columns after yPpi are left unread.
    if (fields >> i.page >> number >> i.type >> i.width >> i.height >> i.color >> components >>
        i.bitsPerComponent >> i.encoding >> interpolate >> object >> generation >> i.xPpi >> i.yPpi)
      list.push_back(i);
  }
  return list;
}

std::vector<PdfImagePixels> PdfImages(const std::string& pdf, const std::string& workFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(workFolder);
  const std::string root = workFolder + "/img";
  Capture("pdfimages " + Quote(pdf) + " " + Quote(root) + " 2>/dev/null");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(workFolder))
    if (e.path().filename().string().rfind("img-", 0) == 0) files.push_back(e.path().string());
  // Directory order is unspecified; pdfimages zero-pads its numbers, so sorting by name restores
  // list order.
  std::sort(files.begin(), files.end());
  std::vector<PdfImagePixels> images;
  for (const std::string& f : files) {
    PdfImagePixels image;
    if (ReadNetpbm(f, image)) images.push_back(std::move(image));
  }
  return images;
}

PdfImagePixels RenderPdfPage(const std::string& pdf, int page, int dpi, const std::string& workFolder) {
  std::filesystem::create_directories(workFolder);
  const std::string root = workFolder + "/page";
  // With -singlefile the page number is left out of the name, giving exactly root plus ".ppm".
  Capture("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
          std::to_string(page) + " -aa no -aaVector no -singlefile " + Quote(pdf) + " " + Quote(root) +
          " 2>/dev/null");
  PdfImagePixels image;
  // A rejected file may already have set the size and zeroed pixels, so these are cleared to width
  // 0.
  if (!ReadNetpbm(root + ".ppm", image)) image = PdfImagePixels{};
  return image;
}

}  // namespace testing_support
