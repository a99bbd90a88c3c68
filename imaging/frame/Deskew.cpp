/*
 * Straightens a page by copying it into a Leptonica PIX, having the library rotate it and copying
 * the result back into a QImage. ToPix chooses 1, 8 or 32 bits a pixel from the kind of page, and
 * FromPix goes by the depth of the result, so a bilevel or grey result comes back as such. The
 * frame's action puts the straightened page in place of the current one and saves it at once.
 */
#include "imaging/frame/Deskew.h"

#include <leptonica/allheaders.h>

#include <memory>

#include "imaging/frame/ImageFrame.h"
#include "platform/image/gui/DocumentImage.h"
#include "platform/image/gui/QtBitmap.h"

namespace corvinel {
namespace {

// pixDestroy wants the address of a pointer and sets that pointer to null; here this is the local
// copy, which unique_ptr does not look at again.
struct TPixFree {
  void operator()(PIX* p) const { pixDestroy(&p); }
};
using TPix = std::unique_ptr<PIX, TPixFree>;

// Leptonica's words hold their pixels from the most significant bit (or byte) down, whatever
// the machine's byte order.
TPix ToPix(const QImage& Page) {
  const int w = Page.width(), h = Page.height();
  if (image::IsBilevel(Page)) {
    const QImage mono = image::ToBilevel(Page);  // bit 1 = black, as Leptonica has it
    TPix pix(pixCreate(w, h, 1));
    for (int y = 0; y < h; ++y) {
      const uchar* src = mono.constScanLine(y);
      // pixGetWpl counts 32-bit words, not bytes: a line of 70 one-bit pixels takes 3 words.
      l_uint32* line = pixGetData(pix.get()) + size_t(y) * pixGetWpl(pix.get());
      // Pixel 10 is in byte 1 under mask 0x20. pixCreate starts with cleared bits, so white pixels
      // need no write.
      for (int x = 0; x < w; ++x)
        if (src[x >> 3] & (0x80 >> (x & 7))) SET_DATA_BIT(line, x);
    }
    return pix;
  }
  if (Page.isGrayscale()) {
    const QImage grey = Page.convertToFormat(QImage::Format_Grayscale8);
    TPix pix(pixCreate(w, h, 8));
    for (int y = 0; y < h; ++y) {
      const uchar* src = grey.constScanLine(y);
      l_uint32* line = pixGetData(pix.get()) + size_t(y) * pixGetWpl(pix.get());
      for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, src[x]);
    }
    return pix;
  }
  const QImage rgb = Page.convertToFormat(QImage::Format_RGB32);
  TPix pix(pixCreate(w, h, 32));
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    l_uint32* line = pixGetData(pix.get()) + size_t(y) * pixGetWpl(pix.get());
    for (int x = 0; x < w; ++x)
      composeRGBPixel(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), line + x);
  }
  return pix;
}

QImage FromPix(PIX* Pix) {
  const int w = pixGetWidth(Pix), h = pixGetHeight(Pix), depth = pixGetDepth(Pix);
  if (depth == 1) {
    QImage mono(w, h, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // A new QImage holds undefined bytes and the loop below writes the black pixels alone, so
    // white has to be laid down first.
    mono.fill(0);
    for (int y = 0; y < h; ++y) {
      const l_uint32* line = pixGetData(Pix) + size_t(y) * pixGetWpl(Pix);
      uchar* dst = mono.scanLine(y);
      for (int x = 0; x < w; ++x)
        if (GET_DATA_BIT(line, x)) dst[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
  }
  if (depth == 8) {
    QImage grey(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
      const l_uint32* line = pixGetData(Pix) + size_t(y) * pixGetWpl(Pix);
      uchar* dst = grey.scanLine(y);
      for (int x = 0; x < w; ++x) dst[x] = uchar(GET_DATA_BYTE(line, x));
    }
    return grey;
  }
  // Any other depth is brought to 32 bits, so that one loop serves them all.
  TPix rgb(pixConvertTo32(Pix));
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const l_uint32* line = pixGetData(rgb.get()) + size_t(y) * pixGetWpl(rgb.get());
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      l_int32 r, g, b;
      extractRGBValues(line[x], &r, &g, &b);
      dst[x] = qRgb(r, g, b);
    }
  }
  return out;
}

}  // namespace

double FindSkew(const QImage& Page) {
  if (Page.isNull()) return 0;
  TPix pix = ToPix(Page);
  // The skew search works on one-bit images; grey values below 128 become black.
  TPix binary(pixConvertTo1(pix.get(), 128));
  if (!binary) return 0;
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkew(binary.get(), &angle, &confidence) != 0) return 0;
  return angle;
}

QImage DeskewPage(const QImage& Page) {
  if (Page.isNull()) return Page;
  setMsgSeverity(L_SEVERITY_NONE);  // a page without lines is no error worth a console line
  TPix pix = ToPix(Page);
  // The 0 asks for Leptonica's default reduction in the skew search. A null result sends the given
  // page back unchanged.
  TPix straight(pixDeskew(pix.get(), 0));
  if (!straight) return Page;
  return FromPix(straight.get());
}

void TfraImage::actDeskewExecute() {
  if (!ImageHandler->HasPage()) return;
  ImageHandler->ReplacePage(DeskewPage(ImageHandler->PageImage()));
  Enable("actSave", true);
  actSaveExecute();
}

}  // namespace corvinel
