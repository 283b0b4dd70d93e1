// The yardstick of the window's first frame: the least a Qt program does to
// show a picture. It paints the PNG named on its command line in a window of
// its size and says "first-frame" on standard output once it has, as Tessel
// does under TESSEL_DEBUG_FIRST_FRAME.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

class TPicture : public QWidget {
 public:
  explicit TPicture(QImage image) : vImage(std::move(image)) { resize(vImage.size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).drawImage(0, 0, vImage);
    if (vReported) return;
    vReported = true;
    std::printf("first-frame\n");
    std::fflush(stdout);
  }

 private:
  QImage vImage;
  bool vReported = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  TPicture picture{QImage(QString::fromLocal8Bit(argv[1]))};
  picture.show();
  return app.exec();
}
