#pragma once
// The image frame's invisible print image: one page of a TIFF file (or a bitmap handed to it)
// drawn onto the process-wide printer at a place and size in printer pixels. With
// P_Begin_End_Doc every page it prints is a job of its own; without, the page goes onto the job
// the caller has open.
#include <QImage>
#include <string>

namespace corvinel {

class TPrintImage {
 public:
  bool P_Begin_End_Doc = true;

  // Loads page Page (0-based) of File. A missing file or an empty name throws
  // Exception("Input filename isn't valid"); a file that holds no readable TIFF page loads with
  // a page count of 0 and no image.
  void LoadPage(const std::string& File, int Page);
  int TiffPageCount() const { return pageCount_; }
  int TiffPage() const { return page_; }
  // Loads that page of the same file (nothing outside the file's pages).
  void SetTiffPage(int Page);
  const std::string& FileName() const { return file_; }

  const QImage& Image() const { return image_; }
  bool HasImage() const { return !image_.isNull(); }
  int ImageWidth() const { return image_.width(); }
  int ImageHeight() const { return image_.height(); }
  void ReplaceImage(const QImage& Image) { image_ = Image; }
  void Clear();

  // Draws the page at Left, Top of the printable area, stretched to Width x Height printer
  // pixels (below 1: the image's own size); nothing without a page. What names it in the job log.
  void Print(int Left, int Top, int Width, int Height, const std::string& What);

 private:
  std::string file_;
  int page_ = 0;
  int pageCount_ = 0;
  QImage image_;
};

}  // namespace corvinel
