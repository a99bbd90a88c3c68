/*
 * Holds one image, read from a TIFF page by LoadPage and SetTiffPage or handed over as a bitmap,
 * until Print draws it onto the shared printer.
 */
#include "imaging/output/PrintImage.h"

#include <filesystem>

#include "imaging/frame/ImageFrameParts.h"
#include "platform/image/TiffFile.h"
#include "platform/image/gui/QtBitmap.h"
#include "platform/print/Printer.h"
#include "platform/rtl/Exception.h"

namespace corvinel {

void TPrintImage::LoadPage(const std::string& File, int Page) {
  if (!detail::IsFile(File)) throw Exception("Input filename isn't valid");
  file_ = File;
  page_ = 0;
  // The old image goes first, so a file without readable pages cannot print the previous one.
  image_ = QImage();
  try {
    pageCount_ = image::TTiffFile(File).PageCount();
  } catch (const Exception&) {
    pageCount_ = 0;  // not a TIFF file, or a broken one: nothing to print
  }
  // A Page outside the file leaves the image empty.
  if (pageCount_ > 0) SetTiffPage(Page);
}

void TPrintImage::SetTiffPage(int Page) {
  // An index outside the file keeps the current image.
  if (file_.empty() || Page < 0 || Page >= pageCount_) return;
  image_ = image::ReadQImage(file_, Page);
  page_ = Page;
}

void TPrintImage::Clear() {
  image_ = QImage();
  file_.clear();
  page_ = pageCount_ = 0;
}

void TPrintImage::Print(int Left, int Top, int Width, int Height, const std::string& What) {
  if (image_.isNull()) return;
  if (Width < 1) Width = image_.width();
  if (Height < 1) Height = image_.height();
  print::TPrinter& printer = print::Printer();
  if (!P_Begin_End_Doc) {
    printer.DrawImage(QRect(Left, Top, Width, Height), image_, What);
    return;
  }
  print::TPrintJob job(printer);
  printer.DrawImage(QRect(Left, Top, Width, Height), image_, What);
  job.End();
}

}  // namespace corvinel
